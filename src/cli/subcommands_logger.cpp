// The logger's jobs: its clock, its state, its configuration, start and
// stop. Each runs the exchange the window's button runs, shows the same
// boxes on standard error and prints the exchange's result.
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/subcommand_steps.h"
#include "link/command_frame.h"
#include "link/command_table.h"
#include "link/latin1_text.h"
#include "link/timed_read.h"
#include "logger/clock.h"
#include "logger/clock_drift.h"
#include "logger/clock_exchange.h"
#include "logger/logger_config.h"
#include "logger/logger_messages.h"
#include "logger/logger_reads.h"
#include "logger/logger_state.h"

namespace cli {
namespace {

// A clock read and how far the logger's clock was from the PC's when it
// gave a time.
struct ClockReading {
  logger::TClockRead read;
  std::optional<std::int64_t> drift;
};

// Reads the clock as the window's button does: a whole reply that fails the
// digit rule shows no box, any other that gave no time shows its own.
ClockReading ReadClock(Session& session) {
  ClockReading reading{logger::ReadClock(session.form.Link()), std::nullopt};
  if (reading.read.Status == devlink::Outcome::ok)
    reading.drift = logger::ClockDrift(*reading.read.Value, session.loop.Clock().LocalNow());
  else if (reading.read.Status != devlink::Outcome::garbled_reply)
    Tell(session, reading.read.Status);
  return reading;
}

// The logger's time as the window shows it, then how far it is from the
// PC's when the read could tell; what came instead when it gave none.
std::string ClockLine(const ClockReading& reading) {
  if (!Decoded(reading.read)) {
    // A whole reply that fails the digit rule is no clock value.
    return reading.read.Status == devlink::Outcome::garbled_reply
               ? "not a clock value"
               : std::string(app::TextOf(reading.read.Status).note);
  }
  const std::string time = logger::DeviceTimeToText(*reading.read.Value);
  return reading.drift ? time + ", " + logger::ClockDriftText(*reading.drift) : time;
}

// A set clock may read a second or two off by the time it is read back.
constexpr std::int64_t kSetClockToleranceS = 2;

// Reads the clock, sets it to the PC's time and reads it back: fails when
// the read-back gives no time or one off the PC's by more than the
// tolerance.
int SetClockCommand(Session& session) {
  const std::string before = ClockLine(ReadClock(session));
  const logger::TClockSet set =
      logger::SetClock(session.form.Link(), session.loop.Clock().LocalNow());
  if (!set.Count) {
    session.services.ShowMessage(logger::msg::kClockOutsideCount);
    return kFailed;
  }
  if (!Sent(session, devlink::FrameLength(devlink::Command("DP")))) return kFailed;
  const ClockReading after = ReadClock(session);
  session.out << "before: " << before << '\n'
              << "sent: " << logger::DateText(set.Time) << '\n'
              << "after: " << ClockLine(after) << '\n';
  if (!Decoded(after.read) || !after.drift) {
    session.err << "datalogger-cli: the clock could not be read back after setting it\n";
    return kFailed;
  }
  if (std::llabs(*after.drift) > kSetClockToleranceS) {
    session.err << "datalogger-cli: the clock did not take the PC's time: "
                << logger::ClockDriftText(*after.drift) << '\n';
    return kFailed;
  }
  return 0;
}

// The names of the bits set in channel mask `list`, or "-" for none.
std::string Ticked(const logger::TLoggerConfigImage& image, std::size_t list) {
  const auto names = logger::ChannelBitNames(list);
  std::string text;
  for (std::size_t j = 0; j < names.size(); ++j)
    if (image.Bytes[list] >> j & 1) text += (text.empty() ? "" : " ") + names[j];
  return text.empty() ? "-" : text;
}

int ClockCommand(Session& session, const std::vector<std::string>& args) {
  const std::string usage = "clock read|set [--address N]";
  const Arguments parsed = ParseArguments(args);
  if (!parsed.ok || parsed.words.size() != 1) return Usage(session, usage);
  const std::string& what = parsed.words[0];
  if (what != "read" && what != "set") return Usage(session, usage);
  if (!ApplyAddress(session, parsed.address)) return kFailed;
  if (what == "set") return SetClockCommand(session);
  const ClockReading reading = ReadClock(session);
  if (!Answered(session, reading.read, "DT")) return kFailed;
  if (!Decoded(reading.read)) {
    session.err << "datalogger-cli: the logger's reply is not a clock value\n";
    return kFailed;
  }
  session.out << logger::DeviceTimeToText(*reading.read.Value) << '\n';
  if (reading.drift) session.out << logger::ClockDriftText(*reading.drift) << '\n';
  return 0;
}

int StateCommand(Session& session, const std::vector<std::string>& args) {
  const Arguments parsed = ParseArguments(args);
  if (!parsed.ok || !parsed.words.empty()) return Usage(session, "state [--address N]");
  if (!ApplyAddress(session, parsed.address)) return kFailed;
  const auto read = ReadTold(session, logger::ReadLoggerState);
  if (!Answered(session, read, "DI") || !Decoded(read)) return kFailed;
  const logger::TLoggerState& state = *read.Value;
  const std::vector<logger::TRecordedSeries> recorded = logger::WalkSectorTable(state.Sectors);
  session.out << "state: " << (state.Running() ? "running" : "stopped") << '\n'
              << "measurement number: " << state.MeasurementNumber << '\n'
              << "series: " << recorded.size() << '\n';
  for (const auto& series : recorded)
    session.out << series.ListText << "\tfirst sector " << int{series.FirstSector} << "\t"
                << series.BlockCount << " blocks\n";
  return 0;
}

int ConfigCommand(Session& session, const std::vector<std::string>& args) {
  const Arguments parsed = ParseArguments(args);
  if (!parsed.ok || !parsed.words.empty()) return Usage(session, "config [--address N]");
  if (!ApplyAddress(session, parsed.address)) return kFailed;
  const auto read = ReadTold(session, logger::ReadLoggerConfig);
  if (!Answered(session, read, "DR") || !Decoded(read)) return kFailed;
  static constexpr const char* kLists[] = {"options", "moisture", "temperature", "conductivity",
                                           "AUX_T",   "AUX_P",    "CH6",         "CH7",
                                           "CH8",     "CH9"};
  const logger::TLoggerConfig& config = *read.Value;
  static_assert(std::size(kLists) == logger::kChannelMaskCount);
  for (std::size_t i = 0; i < logger::kChannelMaskCount; ++i)
    session.out << kLists[i] << ": " << Ticked(config.Image, i) << '\n';
  for (const auto parameter : {logger::ConfigParameter::offs, logger::ConfigParameter::divs})
    session.out << logger::ParameterName(parameter) << ": "
                << logger::GetParameter(config.Image, parameter) << '\n';
  for (std::size_t k = 0; k < logger::kSerialNumberCount; ++k)
    session.out << (k < 8 ? "AUX_T" : "AUX_P") << " sensor " << k % 8 + 1 << ": "
                << devlink::Latin1ToUtf8(config.Serials[k]) << '\n';
  return 0;
}

// START and STOP: one frame each, never answered.
int RecordingCommand(Session& session, const std::vector<std::string>& args, bool start) {
  const Arguments parsed = ParseArguments(args);
  if (!parsed.ok || !parsed.words.empty())
    return Usage(session, std::string(start ? "start" : "stop") + " [--address N]");
  if (!ApplyAddress(session, parsed.address)) return kFailed;
  const std::string_view letters = start ? "DB" : "DF";
  devlink::TDeviceLink& link = session.form.Link();
  link.Send(devlink::TCommandFrame(link.Address(), letters).Bytes());
  if (!Sent(session, devlink::FrameLength(devlink::Command(letters)))) return kFailed;
  session.out << (start ? "start sent" : "stop sent") << '\n';
  return 0;
}

}  // namespace

// Each of them also takes --address N: the device to address, made the
// link's current one first.
void AddLoggerSubcommands(SubcommandTable& table) {
  table["clock"] = {
      "clock read|set",
      "read the logger's clock, or set it to the PC's time [--address N]",
      ClockCommand,
      {{"read|set", "", "read: print the logger's clock; set: set it to the PC's local time"}},
      {AddressOption()}};
  table["state"] = {"state",
                    "print recording state, measurement number, series [--address N]",
                    StateCommand,
                    {},
                    {AddressOption()}};
  table["config"] = {"config",
                     "print the logger's configuration [--address N]",
                     ConfigCommand,
                     {},
                     {AddressOption()}};
  table["start"] = {
      "start",
      "start recording [--address N]",
      [](Session& s, const std::vector<std::string>& a) { return RecordingCommand(s, a, true); },
      {},
      {AddressOption()}};
  table["stop"] = {
      "stop",
      "stop recording [--address N]",
      [](Session& s, const std::vector<std::string>& a) { return RecordingCommand(s, a, false); },
      {},
      {AddressOption()}};
}

}  // namespace cli
