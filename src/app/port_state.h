// The port as the status bar's port field shows it, and what a request on
// a port that is not open tells the operator:
//
//   com5 -> /dev/ttyUSB0: open
//   the port com5 is not open: no device (No such file or directory) -
//   choose its device in the menu "Select Com Port"
#pragma once

#include <optional>
#include <string>

#include "port/serial_port.h"

namespace app {

enum class PortState {
  open,
  not_open,   // closed, or its open failed for a reason other than these
  no_device,  // its open found no device at the path
  line_lost,  // open, but a read or write found the line gone
};

struct PortStatus {
  std::string name;    // as the operator chose it: "com5", or a device path
  std::string device;  // the path opened or tried; "" before any
  PortState state = PortState::not_open;
};

// The state of a port from what its link knows.
PortState PortStateOf(bool is_open, bool line_gone, const std::optional<port::OpenError>& failed);

// "com5 -> /dev/ttyUSB0: open"; a device path stands alone:
// "/dev/ttyUSB0: line lost"; "no port" before any was tried.
std::string PortStatusText(const PortStatus& status);

namespace msg {
inline constexpr const char* kChoosePort = " - choose its device in the menu \"Select Com Port\"";
inline constexpr const char* kLineLost =
    "its line is gone (the device was unplugged or switched off) - plug it in and choose the "
    "port again in the menu \"Select Com Port\"";
// A request on a port that is not open: why, and what to do.
std::string PortNotOpen(const PortStatus& status, const std::optional<port::OpenError>& failed);
// The box of a request on the port in `status`: PortNotOpen, or nullopt
// when it is open.
std::optional<std::string> NotOpenBox(const PortStatus& status,
                                      const std::optional<port::OpenError>& failed);
}  // namespace msg

}  // namespace app
