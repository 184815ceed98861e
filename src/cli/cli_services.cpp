#include "cli/cli_services.h"

#include <algorithm>

#include "cli/json.h"
#include "link/latin1_text.h"

namespace cli {

void CliServices::Line(const Json& json) {
  if (out_ == nullptr) return;
  EndProgress();
  *out_ << Dump(json) << '\n';
  out_->flush();
}

void CliServices::ShowProgress(const std::string& text) {
  if (out_ == nullptr) return;
  // Blanks over what a longer line before left.
  std::string line = text;
  if (line.size() < progress_width_) line.resize(progress_width_, ' ');
  *out_ << '\r' << line << std::flush;
  progress_width_ = std::max<std::size_t>(line.size(), 1);
}

void CliServices::EndProgress() {
  if (out_ == nullptr || progress_width_ == 0) return;
  *out_ << '\n';
  progress_width_ = 0;
}

void CliServices::ShowMessage(const std::string& text) {
  messages_.push_back(text);
  Line({{"message", text}});
}

bool CliServices::Confirm(const std::string& text, const std::string& title) {
  bool yes = false;
  if (!answers_.empty()) {
    yes = answers_.front();
    answers_.pop_front();
  }
  Line({{"confirm", text}, {"title", title}, {"answer", yes ? "yes" : "no"}});
  return yes;
}

void CliServices::ShowError(const std::string& message) {
  errors_.push_back(message);
  Line({{"error", message}});
}

std::optional<std::string> CliServices::NextChoice() {
  std::optional<std::string> choice;
  if (!choices_.empty()) {
    choice = choices_.front();
    choices_.pop_front();
  }
  return choice;
}

std::optional<std::string> CliServices::AskText(const std::string& prompt,
                                                const std::string& text) {
  std::optional<std::string> choice = NextChoice();
  Line({{"dialog", "text"},
        {"prompt", prompt},
        {"text", text},
        {"answer", choice ? Json(*choice) : Json(nullptr)}});
  return choice;
}

void CliServices::DialogLine(app::TFileDialog::Mode mode, const std::string& file_name,
                             int filter_index, const std::optional<std::string>& answer) {
  Line({{"dialog", mode == app::TFileDialog::Mode::open ? "open" : "save"},
        {"file_name", devlink::Latin1ToUtf8(file_name)},
        {"filter_index", filter_index},
        {"answer", answer ? Json(*answer) : Json(nullptr)}});
}

void CliServices::TellFileChoice(const app::FileChoice& choice, const std::string& path) {
  DialogLine(choice.mode, std::string(choice.proposed_name), choice.filter_index, path);
}

bool CliServices::RunFileDialog(app::TFileDialog& dialog) {
  std::optional<std::string> choice = NextChoice();
  DialogLine(dialog.DialogMode, dialog.FileName, dialog.FilterIndex, choice);
  if (!choice) return false;
  // The path as the file system names it, as the window's own dialog gives it.
  dialog.FileName = *choice;
  return true;
}

}  // namespace cli
