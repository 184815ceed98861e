#include "app/port_state.h"

#include "app/port_messages.h"

namespace app {

PortState PortStateOf(bool is_open, bool line_gone, const std::optional<port::OpenError>& failed) {
  if (is_open) return line_gone ? PortState::line_lost : PortState::open;
  if (failed && failed->cause == port::OpenCause::no_device) return PortState::no_device;
  return PortState::not_open;
}

std::string PortStatusText(const PortStatus& status) {
  if (status.device.empty()) return "no port";
  const char* state = "open";
  switch (status.state) {
    case PortState::open: break;
    case PortState::not_open: state = "not open"; break;
    case PortState::no_device: state = "no device"; break;
    case PortState::line_lost: state = "line lost"; break;
  }
  const std::string where =
      status.name == status.device ? status.device : status.name + " -> " + status.device;
  return where + ": " + state;
}

namespace msg {

std::string PortNotOpen(const PortStatus& status, const std::optional<port::OpenError>& failed) {
  std::string text = "the port " + status.name + " is not open: ";
  if (status.state == PortState::line_lost) return text + kLineLost;
  if (!failed) return text + "it was closed" + kChoosePort;
  return text + PortOpenCause(*failed) + kChoosePort;
}

std::optional<std::string> NotOpenBox(const PortStatus& status,
                                      const std::optional<port::OpenError>& failed) {
  if (status.state == PortState::open) return std::nullopt;
  return PortNotOpen(status, failed);
}

}  // namespace msg
}  // namespace app
