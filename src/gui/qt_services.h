// The window services of the desktop: Qt's message boxes and file dialogs,
// the repaint of the view in the middle of a long handler, and the stop
// that the operator asks of a running readout.
#pragma once

#include "app/window_services.h"

namespace gui {

class FormView;

class QtServices final : public app::WindowServices {
 public:
  // The view exists after the model, which needs the services first.
  void SetView(FormView* view) { view_ = view; }

  void ShowMessage(const std::string& text) override;
  bool Confirm(const std::string& text, const std::string& title) override;
  void ShowError(const std::string& message) override;
  bool RunFileDialog(app::TFileDialog& dialog) override;
  std::optional<std::string> AskText(const std::string& prompt, const std::string& text) override;
  void Repaint(const app::TObject& control) override;
  bool StopRequested() override;

 private:
  FormView* view_ = nullptr;
};

}  // namespace gui
