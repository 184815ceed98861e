#include "app/form.h"

namespace app {

bool TForm1::OpenPort(const std::string& device_path, const port::ReadTimeouts& timeouts) {
  return link_.Open(device_path, timeouts);
}

void TForm1::com11Click(TObject* Sender) {
  auto* item = static_cast<TMenuItem*>(Sender);
  item->SetChecked(true);
  link_.Close();
  port_name_ = item->Caption;
  const std::string name = "COM" + std::to_string(item->Tag);
  if (!OpenPort(options_.port_names.DevicePath(name), devlink::kMenuTimeouts))
    ShowMessage(msg::kPortUsed);
}

}  // namespace app
