// The window services of the command line: every box and dialog becomes a
// JSON line on the output; confirmations, file dialogs and text inputs take
// their answers from queues that the script (or a subcommand) fills. A
// readout's stop is an interrupt (SIGINT, SIGTERM).
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/file_jobs.h"
#include "app/window_services.h"
#include "cli/interrupt.h"
#include "cli/json.h"

namespace cli {

class CliServices final : public app::WindowServices {
 public:
  explicit CliServices(std::ostream* out, std::function<bool()> stop = InterruptRequested)
      : out_(out), stop_(std::move(stop)) {}

  void ShowMessage(const std::string& text) override;
  bool Confirm(const std::string& text, const std::string& title) override;
  void ShowError(const std::string& message) override;
  bool RunFileDialog(app::TFileDialog& dialog) override;
  // A text input takes the next answer of the file dialogs' queue: a
  // script's "choose PATH" answers "Other..." of the port menu too.
  std::optional<std::string> AskText(const std::string& prompt, const std::string& text) override;
  void Repaint(const app::TObject&) override {}
  bool StopRequested() override { return stop_(); }

  // A progress line on a terminal, written over in place; the next box or
  // EndProgress() ends it with a line end first.
  void ShowProgress(const std::string& text);
  void EndProgress();

  // The line of the file dialog that `choice` opens, answered with `path`,
  // as RunFileDialog writes it: a subcommand given its file tells so.
  void TellFileChoice(const app::FileChoice& choice, const std::string& path);

  void QueueAnswer(bool yes) { answers_.push_back(yes); }
  // nullopt: cancel.
  void QueueChoice(std::optional<std::string> path) { choices_.push_back(std::move(path)); }

  // Everything shown so far, for the subcommands.
  const std::vector<std::string>& Messages() const { return messages_; }
  const std::vector<std::string>& Errors() const { return errors_; }
  void SetOutput(std::ostream* out) { out_ = out; }

 private:
  void Line(const Json& json);
  void DialogLine(app::TFileDialog::Mode mode, const std::string& file_name, int filter_index,
                  const std::optional<std::string>& answer);
  std::optional<std::string> NextChoice();
  std::ostream* out_;
  std::function<bool()> stop_;
  std::size_t progress_width_ = 0;  // of the open progress line; 0 when none
  std::deque<bool> answers_;
  std::deque<std::optional<std::string>> choices_;
  std::vector<std::string> messages_;
  std::vector<std::string> errors_;
};

}  // namespace cli
