#include "app/form.h"
#include "app/port_messages.h"

namespace app {

void TForm1::OpenPort(const std::string& port_name, const port::ReadTimeouts& timeouts) {
  const port::PortNameMap& names = options_.port_names;
  const std::string device = names.DevicePath(port_name);
  if (link_.Open(device, timeouts)) return;
  std::optional<std::filesystem::path> link;
  if (port::PortNameMap::IsPortName(port_name))
    link = names.FindEntry(port_name).value_or(names.LinkPath(port_name));
  ShowMessage(msg::PortNotOpened(port_name, device, *link_.LastOpenError(), link));
}

void TForm1::com11Click(TObject* Sender) {
  auto* item = static_cast<TMenuItem*>(Sender);
  item->SetChecked(true);
  link_.Close();
  port_name_ = item->Caption;
  OpenPort("COM" + std::to_string(item->Tag), devlink::kMenuTimeouts);
}

}  // namespace app
