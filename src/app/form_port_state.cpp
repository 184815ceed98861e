// The port's state as the window shows it, and what a change of port does
// to the readings of the device before.
#include "app/form.h"
#include "app/form_impl.h"
#include "app/port_state.h"

namespace app {

PortStatus TForm1::CurrentPortStatus() const {
  return {
      impl_->port_name_, impl_->port_device_,
      PortStateOf(impl_->link_.IsOpen(), impl_->link_.LineGone(), impl_->link_.LastOpenError())};
}

bool TForm1::WatchPort() {
  if (!impl_->link_.IsOpen() || impl_->link_.LineGone()) return false;
  return impl_->link_.CheckLine();
}

void TForm1::Impl::TellPortNotOpen() {
  if (const auto box = msg::NotOpenBox(form_.CurrentPortStatus(), link_.LastOpenError()))
    ShowMessage(*box);
}

void TForm1::Impl::ForgetDevice() {
  form_.ComboBox1.Items.clear();
  form_.ComboBox1.ItemIndex = -1;
  form_.ComboBox1.SetText(startup::kNoEntry);
  ClearDeviceRecords();
}

}  // namespace app
