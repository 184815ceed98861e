// The firmware download and the bootloader's version; saving and loading
// the probe configuration file. Each queues the file dialog's answer, clicks
// the window's menu item and prints the result it keeps.
#include <ostream>
#include <string>
#include <vector>

#include "cli/subcommand_steps.h"
#include "firmware/bootloader.h"
#include "link/command_table.h"
#include "link/latin1_text.h"
#include "probe/probe_image.h"

namespace cli {
namespace {

int Flash(Session& session, const std::string& file) {
  app::TForm1& form = session.form;
  if (session.progress_to_terminal) {
    // The caret goes back to the line's start, so whatever is written next
    // (the next line number, a box) takes the progress line's place.
    form.OnProgress = [&session](const std::string&, long line, long lines, const std::string&) {
      session.err << "line " << line << " of " << lines << '\r' << std::flush;
    };
  }
  session.services.QueueChoice(file);
  Step step(session);
  step.Click(form.Downloadsoftware1);
  form.OnProgress = nullptr;
  // Only the bootloader's own word says the program is in.
  const auto& download = form.LastDownload();
  if (!download || !download->Complete()) {
    session.err << "datalogger-cli: the download did not complete\n";
    return kFailed;
  }
  session.out << *firmware::AnswerMessage(firmware::kDownloadComplete) << '\n';
  return 0;
}

int Version(Session& session) {
  app::TForm1& form = session.form;
  const devlink::CommandRow& request = devlink::Command("LV");
  Step step(session);
  step.Click(form.Readbotloaderversion1);
  session.loop.WaitForTimer(request.wait_ms + 1000);
  const auto& version = form.LastDeferredText();
  if (session.loop.TimerArmed() || form.Link().BytesRead() != request.reply_length || !version) {
    session.err << "datalogger-cli: no version answer from the bootloader\n";
    return kFailed;
  }
  session.out << devlink::Latin1ToUtf8(*version) << '\n';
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
  app::TForm1& form = session.form;
  Step read(session);
  read.Click(form.read_all);
  const auto& record = form.LastProbeRead();
  if (!record || !record->Value) {
    session.err << "datalogger-cli: no probe record from the device\n";
    return kFailed;
  }
  session.services.QueueChoice(file);
  Step save(session);
  save.Click(form.SaveAs1);
  if (save.ShowedABox()) return kFailed;
  session.out << "saved " << file << ": address " << int{form.Link().Address()} << '\n';
  return 0;
}

// Loads the file into the window model and tells what it holds; nothing is
// sent to a probe.
int LoadConfig(Session& session, const std::string& file) {
  app::TForm1& form = session.form;
  session.services.QueueChoice(file);
  Step load(session);
  load.Click(form.OpenCFG1);
  if (load.ShowedABox()) return kFailed;
  const auto& loaded = form.LastConfigFile();
  const auto image = loaded ? probe::ProbeImageFromText(loaded->image_text) : std::nullopt;
  if (!image) return kFailed;
  session.out << "loaded " << file << '\n'
              << "address: " << int{loaded->address} << '\n'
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
                       true,
                       {{"flash|version", "", "flash: load FILE; version: print the version"},
                        {"FILE", "", "the Intel HEX file to load (flash)", true}},
                       {AddressOption()}};
  table["probe-config"] = {
      "probe-config save|load",
      "save FILE: the probe's record with its address [--address N]; "
      "load FILE: read such a file and tell what it holds",
      ProbeConfigCommand,
      true,
      {{"save|load", "", "save: read the probe and write FILE; load: read FILE"},
       {"FILE", "", "the configuration file"}},
      {AddressOption()}};
}

}  // namespace cli
