// The bus's jobs: search the devices, search the one-wire sensors behind
// one, and set a probe's Modbus address. Each clicks the window's button
// and prints the result of its exchange.
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "bus/device_entry.h"
#include "bus/sensor_code.h"
#include "bus/sensor_search.h"
#include "cli/subcommand_steps.h"
#include "link/command_table.h"
#include "link/latin1_text.h"
#include "link/timed_read.h"
#include "probe/probe_image.h"

namespace cli {
namespace {

// The search's timer fires after 300 ms; its event then reads for up to
// 556 ms and reads the chosen device's records.
constexpr std::int64_t kSearchTimerLimitMs = 1000;

// The selected device's records that its reading did not give whole:
// "probe record (no answer), logger state (reply came short)".
std::string RecordsMissing(const app::TForm1& form) {
  auto note = [](const char* record, const auto& read) -> std::string {
    const auto outcome = read ? read->Status : devlink::Outcome::no_answer;
    if (outcome == devlink::Outcome::ok) return "";
    return std::string(record) + " (" + std::string(app::TextOf(outcome).note) + ")";
  };
  std::string missing;
  for (const std::string& part : {note("probe record", form.LastProbeRead()),
                                  note("logger configuration", form.LastLoggerConfigRead()),
                                  note("logger state", form.LastLoggerStateRead())})
    if (!part.empty()) missing += (missing.empty() ? "" : ", ") + part;
  return missing;
}

int SearchCommand(Session& session, const std::vector<std::string>& args) {
  const Arguments parsed = ParseArguments(args);
  if (!parsed.ok || !parsed.words.empty() || !parsed.address.empty())
    return Usage(session, "search");
  auto& form = session.form;
  Step step(session);
  step.Click(form.search);
  session.loop.WaitForTimer(kSearchTimerLimitMs);
  const auto& entries = form.LastSearch();
  if (!entries || entries->empty()) {
    session.err << "datalogger-cli: no device answered the search\n";
    return kFailed;
  }
  for (const auto& entry : *entries)
    session.out << "device: " << devlink::Latin1ToUtf8(entry) << '\n';
  // The search reads the records of the last entry.
  const std::string& selected = entries->back();
  if (!bus::EntryAddress(selected)) {
    session.err << "datalogger-cli: the last entry holds no device address; none selected\n";
    return kFailed;
  }
  session.out << "selected: " << devlink::Latin1ToUtf8(selected) << " (address "
              << int{form.Link().Address()} << ")\n";
  if (const std::string missing = RecordsMissing(form); !missing.empty()) {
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
  if (search.Status == devlink::Outcome::no_answer) Tell(session, search.Status);
  if (search.AtLimit)
    session.services.ShowMessage(app::msg::SensorSearchLimit(bus::kMaxSensorCodes));
  if (search.Codes.empty() && search.Status == devlink::Outcome::no_answer) {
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
  if (parsed.Has("--yes")) return true;
  if (session.terminal == nullptr) {
    session.err << "datalogger-cli: not sent; confirm with --yes when no terminal can answer\n";
    return false;
  }
  session.err << question << " [y/N] ";
  session.err.flush();
  std::string answer;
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
  auto& form = session.form;
  const int device = form.Link().Address();

  // The whole record goes back, so it must first come from the probe.
  Step read(session);
  read.Click(form.read_all);
  const auto& record = form.LastProbeRead();
  if (!record || !record->Value) {
    session.err << "datalogger-cli: no probe record read from address " << device << '\n';
    return kFailed;
  }
  const std::string old_address = std::to_string(probe::ModbusAddress(*record->Value));
  form.Modbus_adr.SetText(modbus_address);
  session.loop.Track();

  const bool yes = Confirmed(session, parsed,
                             "Send the probe record to address " + std::to_string(device) +
                                 ", Modbus address " + old_address + " -> " + modbus_address + "?");
  session.services.QueueAnswer(yes);
  Step send(session);
  send.Click(form.set_modbus_adr);
  if (!yes) {
    session.err << "datalogger-cli: nothing sent\n";
    return kFailed;
  }
  if (send.ShowedABox() || !Sent(session, devlink::FrameLength(devlink::Command("SA"))))
    return kFailed;
  session.out << "Modbus address " << modbus_address << " sent to the probe at address " << device
              << '\n';
  return 0;
}

}  // namespace

void AddBusSubcommands(SubcommandTable& table) {
  table["search"] = {
      "search", "search the bus; list the devices and the one selected", SearchCommand, true, {},
      {}};
  table["sensors"] = {"sensors",
                      "search the one-wire sensors behind a device [--address N]",
                      SensorsCommand,
                      true,
                      {},
                      {AddressOption()}};
  table["modbus-address"] = {"modbus-address NEW",
                             "set a probe's Modbus address (asks; --yes) [--address N]",
                             ModbusAddressCommand,
                             true,
                             {{"NEW", "", "the probe's new Modbus address, 0 to 255"}},
                             {{"--yes", "", "send without asking"}, AddressOption()}};
}

}  // namespace cli
