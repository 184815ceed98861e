// What the window model needs from whoever shows it to a person: message
// and confirmation boxes, the standard error box, file dialogs, a line of
// text, repaint, and whether the operator asked a long handler to stop.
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
  // Asked by a readout between two blocks: true once the operator asked it
  // to stop (the window's Cancel or Esc, an interrupt of the command line).
  // Input other than a stop must not reach the model meanwhile. A front end
  // that offers no stop never asks for one.
  virtual bool StopRequested() { return false; }
};

}  // namespace app
