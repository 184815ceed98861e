// What the window model needs from whoever shows it to a person: message
// and confirmation boxes, the standard error box, file dialogs, a line of
// text, repaint.
// The Qt view, the script runner and the tests each implement it.
#pragma once

#include <optional>
#include <string>

#include "app/controls.h"

namespace app {

class WindowServices {
 public:
  virtual ~WindowServices() = default;
  // A message box with an OK button, titled with the application title.
  // Texts are UTF-8.
  virtual void ShowMessage(const std::string& text) = 0;
  // A Yes/No box; true for Yes.
  virtual bool Confirm(const std::string& text, const std::string& title) = 0;
  // The standard error box with an error's message.
  virtual void ShowError(const std::string& message) = 0;
  // Runs the dialog; on a choice sets dialog.FileName (a path) and returns
  // true.
  virtual bool RunFileDialog(TFileDialog& dialog) = 0;
  // A line of text typed by the operator (a device path), starting from
  // `text`; nullopt when cancelled.
  virtual std::optional<std::string> AskText(const std::string& prompt,
                                             const std::string& text) = 0;
  // Paints `control` now, in the middle of a long handler.
  virtual void Repaint(const TObject& control) = 0;
};

}  // namespace app
