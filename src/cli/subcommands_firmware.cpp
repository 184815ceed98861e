// The firmware download and the bootloader's version; saving and loading
// the probe configuration file. Each runs the job of the window's menu item
// on the file it is given, tells the file dialog that the item would open,
// shows the boxes the window shows, and prints the job's result.
#include <ostream>
#include <string>
#include <vector>

#include "app/file_jobs.h"
#include "cli/subcommand_steps.h"
#include "files/config_file.h"
#include "firmware/bootloader.h"
#include "link/latin1_text.h"
#include "probe/probe_image.h"
#include "probe/probe_read.h"

namespace cli {
namespace {

int Flash(Session& session, const std::string& file) {
  firmware::TDownloadHooks hooks;
  if (session.progress_to_terminal) {
    // The caret goes back to the line's start, so whatever is written next
    // (the next line number, a box) takes the progress line's place.
    hooks.chunk_sent = [&session](std::size_t line, std::size_t lines) {
      session.err << "line " << line << " of " << lines << '\r' << std::flush;
    };
  }
  session.services.TellFileChoice(app::kFirmwareFileChoice, file);
  const app::FirmwareFlash flash = app::FlashFirmware(session.form.Link(), session.form.PortName(),
                                                      {ChosenPath(file), file}, hooks);
  if (flash.message) session.services.ShowMessage(*flash.message);
  // Only the bootloader's own word says the program is in.
  if (!flash.download || !flash.download->Complete()) {
    session.err << "datalogger-cli: the download did not complete\n";
    return kFailed;
  }
  session.out << *firmware::AnswerMessage(firmware::kDownloadComplete) << '\n';
  return 0;
}

int Version(Session& session) {
  const firmware::TBootloaderVersion version = firmware::ReadBootloaderVersion(session.form.Link());
  // As the window's timer event: a reply that came short shows no box.
  if (version.Counts.Received == 0) Tell(session, version.Status);
  if (!version.Value) {
    session.err << "datalogger-cli: no version answer from the bootloader\n";
    return kFailed;
  }
  session.out << devlink::Latin1ToUtf8(*version.Value) << '\n';
  return 0;
}

int FirmwareCommand(Session& session, const std::vector<std::string>& args) {
  const std::string usage = "firmware flash FILE | firmware version [--address N]";
  const Arguments parsed = ParseArguments(args);
  if (!parsed.ok || parsed.words.empty()) return Usage(session, usage);
  const std::string& what = parsed.words[0];
  const bool flash = what == "flash" && parsed.words.size() == 2;
  const bool version = what == "version" && parsed.words.size() == 1;
  if (!flash && !version) return Usage(session, usage);
  if (!ApplyAddress(session, parsed.address)) return kFailed;
  return flash ? Flash(session, parsed.words[1]) : Version(session);
}

// Saves the record of the device's probe: read first, as the page starts
// empty.
int SaveConfig(Session& session, const std::string& file) {
  const probe::TProbeRead record = ReadProbeTold(session);
  if (!record.Value) {
    session.err << "datalogger-cli: no probe record from the device\n";
    return kFailed;
  }
  const std::uint8_t address = session.form.Link().Address();
  session.services.TellFileChoice(app::kSaveConfigChoice, file);
  if (const auto error =
          files::SaveConfigFile(ChosenPath(file), address, probe::ProbeImageText(*record.Value))) {
    session.services.ShowMessage(error->message);
    return kFailed;
  }
  session.out << "saved " << file << ": address " << int{address} << '\n';
  return 0;
}

// Reads the file and tells what it holds; nothing is sent to a probe.
int LoadConfig(Session& session, const std::string& file) {
  session.services.TellFileChoice(app::kOpenConfigChoice, file);
  const std::string path = ChosenPath(file);
  const files::ConfigFileLoad load = files::LoadConfigFile(path);
  if (const auto box = app::ConfigLoadBox(load, path)) {
    session.services.ShowMessage(*box);
    return kFailed;
  }
  const auto image = probe::ProbeImageFromText(load.content->image_text);
  if (!image) return kFailed;
  session.out << "loaded " << file << '\n'
              << "address: " << int{load.content->address} << '\n'
              << "Modbus address: " << int{probe::ModbusAddress(*image)} << '\n';
  return 0;
}

int ProbeConfigCommand(Session& session, const std::vector<std::string>& args) {
  const std::string usage = "probe-config save FILE [--address N] | probe-config load FILE";
  const Arguments parsed = ParseArguments(args);
  if (!parsed.ok || parsed.words.size() != 2) return Usage(session, usage);
  const std::string& what = parsed.words[0];
  if (what == "save") {
    if (!ApplyAddress(session, parsed.address)) return kFailed;
    return SaveConfig(session, parsed.words[1]);
  }
  if (what == "load" && parsed.address.empty()) return LoadConfig(session, parsed.words[1]);
  return Usage(session, usage);
}

}  // namespace

void AddFirmwareSubcommands(SubcommandTable& table) {
  table["firmware"] = {"firmware flash|version",
                       "flash FILE: download a HEX file through the bootloader; version: "
                       "print the bootloader's version [--address N]",
                       FirmwareCommand,
                       {{"flash|version", "", "flash: load FILE; version: print the version"},
                        {"FILE", "", "the Intel HEX file to load (flash)", true}},
                       {AddressOption()}};
  table["probe-config"] = {
      "probe-config save|load",
      "save FILE: the probe's record with its address [--address N]; "
      "load FILE: read such a file and tell what it holds",
      ProbeConfigCommand,
      {{"save|load", "", "save: read the probe and write FILE; load: read FILE"},
       {"FILE", "", "the configuration file"}},
      {AddressOption()}};
}

}  // namespace cli
