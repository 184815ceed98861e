// The window services of the command line: every box and dialog becomes a
// JSON line on the output; confirmations, file dialogs and text inputs take their answers
// from queues that the script (or a subcommand) fills.
#pragma once

#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/window_services.h"
#include "cli/json.h"

namespace cli {

class CliServices final : public app::WindowServices {
 public:
  explicit CliServices(std::ostream* out) : out_(out) {}

  void ShowMessage(const std::string& text) override;
  bool Confirm(const std::string& text, const std::string& title) override;
  void ShowError(const std::string& message) override;
  bool RunFileDialog(app::TFileDialog& dialog) override;
  // A text input takes the next answer of the file dialogs' queue: a
  // script's "choose PATH" answers "Other..." of the port menu too.
  std::optional<std::string> AskText(const std::string& prompt, const std::string& text) override;
  void Repaint(const app::TObject&) override {}

  void QueueAnswer(bool yes) { answers_.push_back(yes); }
  // nullopt: cancel.
  void QueueChoice(std::optional<std::string> path) { choices_.push_back(std::move(path)); }

  // Everything shown so far, for the subcommands.
  const std::vector<std::string>& messages() const { return messages_; }
  const std::vector<std::string>& errors() const { return errors_; }
  void set_output(std::ostream* out) { out_ = out; }

 private:
  void Line(const Json& json);
  std::optional<std::string> NextChoice();
  std::ostream* out_;
  std::deque<bool> answers_;
  std::deque<std::optional<std::string>> choices_;
  std::vector<std::string> messages_;
  std::vector<std::string> errors_;
};

}  // namespace cli
