/*
 * Switches the serial link to the port chosen in the menu. A click reaches ChoosePort, which
 * closes the link, records the choice and has OpenPort turn the name into a device path and open
 * it, with a message on failure. Readings of the former device survive only a successful reopening
 * of the same path.
 */
#include "app/form.h"
#include "app/form_impl.h"
#include "app/port_messages.h"

namespace app {

bool TForm1::Impl::OpenPort(const std::string& port_name, const port::ReadTimeouts& timeouts) {
  const port::PortNameMap& names = options_.port_names;
  const std::string device = names.DevicePath(port_name);
  port_device_ = device;
  if (link_.Open(device, timeouts)) return true;
  std::optional<std::filesystem::path> link;
  if (port::PortNameMap::IsPortName(port_name))
    link = names.FindEntry(port_name).value_or(names.LinkPath(port_name));
  ShowMessage(msg::PortNotOpened(port_name, device, *link_.LastOpenError(), link));
  return false;
}

void TForm1::com11Click(TObject* Sender) {
  auto* item = static_cast<TMenuItem*>(Sender);
  impl_->ChoosePort(*item, impl_->PortOfItem(*item));
}

void TForm1::Impl::ChoosePort(TMenuItem& item, const std::string& port_name) {
  item.SetChecked(true);
  link_.Close();
  // The port as the operator knows it: the menu's caption for com1 to com8.
  port_name_ = port::PortNameMap::IsPortName(port_name) ? item.Caption : port_name;
  last_port_choice_ = PortChoice{item.Name(), port_name};
  // Taken before the call, since OpenPort overwrites port_device_ even when the open fails.
  const std::string device_before = port_device_;
  if (!OpenPort(port_name, devlink::kMenuTimeouts) || port_device_ != device_before) ForgetDevice();
}

}  // namespace app
