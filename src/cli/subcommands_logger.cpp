// The logger's jobs: its clock, its state, its configuration, start and
// stop. Each clicks the window's button and reads the controls after it.
#include <ostream>
#include <string>
#include <vector>

#include "app/convert.h"
#include "cli/subcommand_steps.h"
#include "link/command_table.h"

namespace cli {
namespace {

// After a timed read: false, with a note, when the reply came short.
bool Answered(Session& session, std::string_view letters) {
  const std::uint32_t expected = devlink::Command(letters).reply_length;
  const std::uint32_t received = session.form.Link().BytesRead();
  if (received >= expected) return true;
  session.err << "datalogger-cli: no answer from the logger (" << received << " of " << expected
              << " bytes)\n";
  return false;
}

std::string Ticked(const app::TCheckListBox& list) {
  std::string text;
  for (std::size_t j = 0; j < list.Items.size(); ++j)
    if (list.Checked[j]) text += (text.empty() ? "" : " ") + list.Items[j];
  return text.empty() ? "-" : text;
}

int ClockCommand(Session& session, const std::vector<std::string>& args) {
  const std::string usage = "clock read|set [--address N]";
  const Arguments parsed = ParseArguments(args);
  if (!parsed.ok || parsed.words.size() != 1) return Usage(session, usage);
  const std::string& what = parsed.words[0];
  if (what != "read" && what != "set") return Usage(session, usage);
  if (!ApplyAddress(session, parsed.address)) return kFailed;
  auto& form = session.form;
  Step step(session);
  if (what == "read") {
    // A reply that fails the digit rule leaves the label as it was, so the
    // label starts blank: still blank afterwards means no clock came.
    form.Label5.Caption.clear();
    step.Click(form.read_data_time);
    if (!Answered(session, "DT")) return kFailed;
    if (form.Label5.Caption.empty()) {
      session.err << "datalogger-cli: the logger's reply is not a clock value\n";
      return kFailed;
    }
  } else {
    step.Click(form.set_data_time);
    if (step.ShowedABox() || !Sent(session, devlink::FrameLength(devlink::Command("DP"))))
      return kFailed;
  }
  session.out << form.Label5.Caption << '\n';
  return 0;
}

int StateCommand(Session& session, const std::vector<std::string>& args) {
  const Arguments parsed = ParseArguments(args);
  if (!parsed.ok || !parsed.words.empty()) return Usage(session, "state [--address N]");
  if (!ApplyAddress(session, parsed.address)) return kFailed;
  auto& form = session.form;
  Step step(session);
  step.Click(form.read_info);
  if (!Answered(session, "DI") || step.ShowedABox()) return kFailed;
  session.out << "state: " << (form.Label47.Caption == "data logger running" ? "running" : "stopped")
              << '\n'
              << "measurement number: " << form.Label40.Caption << '\n'
              << "series: " << form.RecordedSeries().size() << '\n';
  for (const auto& series : form.RecordedSeries())
    session.out << series.ListText << "\tfirst sector " << int{series.FirstSector} << "\t"
                << series.BlockCount << " blocks\n";
  return 0;
}

int ConfigCommand(Session& session, const std::vector<std::string>& args) {
  const Arguments parsed = ParseArguments(args);
  if (!parsed.ok || !parsed.words.empty()) return Usage(session, "config [--address N]");
  if (!ApplyAddress(session, parsed.address)) return kFailed;
  auto& form = session.form;
  Step step(session);
  step.Click(form.read_dl_cfg);
  if (!Answered(session, "DR") || step.ShowedABox()) return kFailed;
  static constexpr const char* kLists[] = {"options", "moisture", "temperature", "conductivity",
                                           "AUX_T", "AUX_P", "CH6", "CH7", "CH8", "CH9"};
  for (std::size_t i = 0; i < form.CH.size(); ++i)
    session.out << kLists[i] << ": " << Ticked(*form.CH[i]) << '\n';
  session.out << "OFFS: " << form.DLparameters.Cell(1, 1) << '\n'
              << "DIVS: " << form.DLparameters.Cell(2, 1) << '\n';
  for (std::size_t k = 0; k < form.dl_1wch.size(); ++k)
    session.out << (k < 8 ? "AUX_T" : "AUX_P") << " sensor " << k % 8 + 1 << ": "
                << app::Latin1ToUtf8(form.dl_1wch[k]->Text()) << '\n';
  return 0;
}

// START and STOP: one frame each, never answered.
int RecordingCommand(Session& session, const std::vector<std::string>& args, bool start) {
  const Arguments parsed = ParseArguments(args);
  if (!parsed.ok || !parsed.words.empty())
    return Usage(session, std::string(start ? "start" : "stop") + " [--address N]");
  if (!ApplyAddress(session, parsed.address)) return kFailed;
  Step step(session);
  step.Click(start ? session.form.start_dl : session.form.stop_dl);
  if (!Sent(session, devlink::FrameLength(devlink::Command(start ? "DB" : "DF")))) return kFailed;
  session.out << (start ? "start sent" : "stop sent") << '\n';
  return 0;
}

}  // namespace

// Each of them also takes --address N: the device to address, written into
// TDR_adr first, whose change handler makes it current.
void AddLoggerSubcommands(SubcommandTable& table) {
  table["clock"] = {"clock read|set", "read the logger's clock, or set it to the PC's time [--address N]",
                    ClockCommand};
  table["state"] = {"state", "print recording state, measurement number, series [--address N]",
                    StateCommand};
  table["config"] = {"config", "print the logger's configuration [--address N]", ConfigCommand};
  table["start"] = {"start", "start recording [--address N]",
                    [](Session& s, const std::vector<std::string>& a) {
                      return RecordingCommand(s, a, true);
                    }};
  table["stop"] = {"stop", "stop recording [--address N]", [](Session& s, const std::vector<std::string>& a) {
                     return RecordingCommand(s, a, false);
                   }};
}

}  // namespace cli
