#include "app/form.h"

namespace app {

bool TForm1::OpenPort(const std::string& device_path, const port::ReadTimeouts& timeouts) {
  port_device_ = device_path;
  return link_.Open(device_path, timeouts);
}

void TForm1::com11Click(TObject* Sender) {
  auto* item = static_cast<TMenuItem*>(Sender);
  ChoosePort(*item, PortItemDevice(*item));
}

void TForm1::ChoosePort(TMenuItem& item, const std::string& device_path) {
  item.SetChecked(true);
  link_.Close();
  last_port_choice_ = PortChoice{item.Name(), device_path};
  if (!OpenPort(device_path, devlink::kMenuTimeouts)) ShowMessage(msg::kPortUsed);
}

}  // namespace app
