// Window services that show nothing and answer No and Cancel: a fuzz run
// has nobody at the window.
#pragma once

#include <optional>
#include <string>

#include "app/window_services.h"

namespace fuzzing {

class QuietServices final : public app::WindowServices {
 public:
  void ShowMessage(const std::string&) override {}
  bool Confirm(const std::string&, const std::string&) override { return false; }
  void ShowError(const std::string&) override {}
  bool RunFileDialog(app::TFileDialog&) override { return false; }
  std::optional<std::string> AskText(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  void Repaint(const app::TObject&) override {}
};

}  // namespace fuzzing
