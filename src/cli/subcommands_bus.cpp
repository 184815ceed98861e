// The bus's jobs: search the devices, search the one-wire sensors behind
// one, and set a probe's Modbus address. Each runs the exchange of the
// window's button, shows its boxes as the window does, and prints its
// result.
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/device_records.h"
#include "app/port_state.h"
#include "bus/device_entry.h"
#include "bus/device_search.h"
#include "bus/sensor_code.h"
#include "bus/sensor_search.h"
#include "cli/subcommand_steps.h"
#include "link/command_table.h"
#include "link/latin1_text.h"
#include "link/timed_read.h"
#include "probe/probe_image.h"
#include "probe/probe_read.h"

namespace cli {
namespace {

// The selected device's records that its reading did not give whole:
// "probe record (no answer), logger state (reply came short)".
std::string RecordsMissing(const app::DeviceRecords& records) {
  auto note = [](const char* record, devlink::Outcome outcome) -> std::string {
    if (outcome == devlink::Outcome::ok) return "";
    return std::string(record) + " (" + std::string(app::TextOf(outcome).note) + ")";
  };
  std::string missing;
  for (const std::string& part : {note("probe record", records.probe.Status),
                                  note("logger configuration", records.config.Status),
                                  note("logger state", records.state.Status)})
    if (!part.empty()) missing += (missing.empty() ? "" : ", ") + part;
  return missing;
}

// The records of the search's selected entry, its address made current,
// with the boxes the window shows of them; nullopt, after the window's
// "Error address", when the entry holds no address.
std::optional<app::DeviceRecords> ReadSelected(Session& session, const std::string& selected) {
  const auto address = bus::EntryAddress(selected);
  if (!address) {
    session.services.ShowMessage(app::msg::kErrorAddress);
    return std::nullopt;
  }
  devlink::TDeviceLink& link = session.form.Link();
  link.SetAddress(*address);
  app::DeviceRecords records = app::ReadDeviceRecords(link);
  for (const std::string& box : app::DeviceRecordBoxes(records, *address, session.form.PortName()))
    session.services.ShowMessage(box);
  return records;
}

int SearchCommand(Session& session, const std::vector<std::string>& args) {
  const Arguments parsed = ParseArguments(args);
  if (!parsed.ok || !parsed.words.empty() || !parsed.address.empty())
    return Usage(session, "search");
  const app::TForm1& form = session.form;
  devlink::TDeviceLink& link = session.form.Link();
  // As the window's search: told when the port is not open, run all the same.
  if (const auto box = app::msg::NotOpenBox(form.CurrentPortStatus(), link.LastOpenError()))
    session.services.ShowMessage(*box);
  const bus::TDeviceSearch search = bus::SearchDevices(link);
  if (search.Entries.empty()) {
    if (search.Status == devlink::Outcome::line_gone) Tell(session, search.Status);
    session.err << "datalogger-cli: no device answered the search\n";
    return kFailed;
  }
  // The search reads the records of the last entry.
  const std::string& selected = search.Entries.back();
  const std::optional<app::DeviceRecords> records = ReadSelected(session, selected);
  for (const auto& entry : search.Entries)
    session.out << "device: " << devlink::Latin1ToUtf8(entry) << '\n';
  if (!records) {
    session.err << "datalogger-cli: the last entry holds no device address; none selected\n";
    return kFailed;
  }
  session.out << "selected: " << devlink::Latin1ToUtf8(selected) << " (address "
              << int{link.Address()} << ")\n";
  if (const std::string missing = RecordsMissing(*records); !missing.empty()) {
    session.err << "datalogger-cli: the selected device's records were not all read: " << missing
                << '\n';
    return kFailed;
  }
  return 0;
}

const char* FamilyName(bus::SensorFamily family) {
  switch (family) {
    case bus::SensorFamily::temperature: return "temperature";
    case bus::SensorFamily::pressure: return "pressure";
    case bus::SensorFamily::other: return "other";
  }
  return "other";
}

int SensorsCommand(Session& session, const std::vector<std::string>& args) {
  const Arguments parsed = ParseArguments(args);
  if (!parsed.ok || !parsed.words.empty()) return Usage(session, "sensors [--address N]");
  if (!ApplyAddress(session, parsed.address)) return kFailed;
  devlink::TDeviceLink& link = session.form.Link();
  const bus::TSensorSearch search = bus::SearchSensors(link, bus::kMaxSensorCodes);
  // The search ends quietly; a last read of nothing means nobody answered.
  if (search.Status != devlink::Outcome::ok) Tell(session, search.Status);
  if (search.AtLimit)
    session.services.ShowMessage(app::msg::SensorSearchLimit(bus::kMaxSensorCodes));
  if (search.Codes.empty() && search.Status != devlink::Outcome::ok) {
    session.err << "datalogger-cli: no answer from the device at address " << int{link.Address()}
                << '\n';
    return kFailed;
  }
  const auto& codes = search.Codes;
  for (const auto& code : codes) {
    const auto family = bus::FamilyOf(code);
    session.out << devlink::Latin1ToUtf8(code) << '\t' << FamilyName(family);
    if (family != bus::SensorFamily::other)
      session.out << '\t' << devlink::Latin1ToUtf8(std::string(bus::SerialFragment(code)));
    session.out << '\n';
  }
  if (codes.empty()) session.err << "datalogger-cli: no sensor found\n";
  return 0;
}

// The operator's answer: --yes, or a "y" at the terminal.
bool Confirmed(Session& session, const Arguments& parsed, const std::string& question) {
  // --yes is tested first, so it also works without a terminal and no question is printed.
  if (parsed.Has("--yes")) return true;
  if (session.terminal == nullptr) {
    session.err << "datalogger-cli: not sent; confirm with --yes when no terminal can answer\n";
    return false;
  }
  session.err << question << " [y/N] ";
  // Flushed so that the question is visible before getline blocks.
  session.err.flush();
  std::string answer;
  // At the end of input `answer` stays empty, which counts as no; so does anything but the three
  // spellings below, "Yes" included.
  std::getline(*session.terminal, answer);
  return answer == "y" || answer == "Y" || answer == "yes";
}

int ModbusAddressCommand(Session& session, const std::vector<std::string>& args) {
  const std::string usage = "modbus-address NEW [--yes] [--address N]";
  const Arguments parsed = ParseArguments(args, {"--yes"});
  if (!parsed.ok || parsed.words.size() != 1) return Usage(session, usage);
  const std::string& modbus_address = parsed.words[0];
  if (!IsAddress(modbus_address)) {
    session.err << "datalogger-cli: NEW is a Modbus address from 0 to 255\n";
    return Usage(session, usage);
  }
  if (!ApplyAddress(session, parsed.address)) return kFailed;
  devlink::TDeviceLink& link = session.form.Link();
  const int device = link.Address();

  // The whole record goes back, so it must first come from the probe.
  const probe::TProbeRead record = ReadProbeTold(session);
  if (!record.Value) {
    session.err << "datalogger-cli: no probe record read from address " << device << '\n';
    return kFailed;
  }
  const std::string old_address = std::to_string(probe::ModbusAddress(*record.Value));
  const bool yes = Confirmed(session, parsed,
                             "Send the probe record to address " + std::to_string(device) +
                                 ", Modbus address " + old_address + " -> " + modbus_address + "?");
  // The window's own question, answered as the operator did.
  session.services.QueueAnswer(yes);
  session.services.Confirm(app::msg::kAreYouSure, app::msg::kProbeConfirmTitle);
  if (!yes) {
    session.err << "datalogger-cli: nothing sent\n";
    return kFailed;
  }
  const auto new_address = static_cast<std::uint8_t>(std::stoi(modbus_address));
  probe::SendProbeImage(link, probe::WithModbusAddress(*record.Value, new_address));
  if (!Sent(session, devlink::FrameLength(devlink::Command("SA")))) return kFailed;
  session.out << "Modbus address " << modbus_address << " sent to the probe at address " << device
              << '\n';
  return 0;
}

}  // namespace

void AddBusSubcommands(SubcommandTable& table) {
  table["search"] = {
      "search", "search the bus; list the devices and the one selected", SearchCommand, {}, {}};
  table["sensors"] = {"sensors",
                      "search the one-wire sensors behind a device [--address N]",
                      SensorsCommand,
                      {},
                      {AddressOption()}};
  table["modbus-address"] = {"modbus-address NEW",
                             "set a probe's Modbus address (asks; --yes) [--address N]",
                             ModbusAddressCommand,
                             {{"NEW", "", "the probe's new Modbus address, 0 to 255"}},
                             {{"--yes", "", "send without asking"}, AddressOption()}};
}

}  // namespace cli
