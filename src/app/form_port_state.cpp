// The port's state as the window shows it, and what a change of port does
// to the readings of the device before.
#include "app/form.h"
#include "app/port_state.h"

namespace app {

PortStatus TForm1::CurrentPortStatus() const {
  return {port_name_, port_device_,
          PortStateOf(link_.IsOpen(), link_.LineGone(), link_.LastOpenError())};
}

void TForm1::TellPortNotOpen() {
  if (const auto box = msg::NotOpenBox(CurrentPortStatus(), link_.LastOpenError()))
    ShowMessage(*box);
}

void TForm1::ForgetDevice() {
  ComboBox1.Items.clear();
  ComboBox1.ItemIndex = -1;
  ComboBox1.SetText(startup::kNoEntry);
  ClearDeviceRecords();
}

}  // namespace app
