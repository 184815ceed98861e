// The serial ports of this machine, found in the device and sysfs folders:
//
// - every link in <dev>/serial/by-id (USB adapters, named by udev after
//   their maker, model and serial number), as the device it points at;
// - <dev>/ttyUSB* and <dev>/ttyACM* (USB adapters without a by-id link);
// - <dev>/ttyS* with a real UART behind it: <sys>/class/tty/ttyS*/device
//   present and its "type" not 0 (0 is an empty slot of the driver); where
//   the kernel gives no "type", its "port" not 0.
//
// Maker, model and serial number come from sysfs (manufacturer, product,
// serial of the USB device above <sys>/class/tty/<node>/device), else from
// the by-id name. The folders are parameters so that tests can point them
// at a fake tree; DATALOGGER_DEV_ROOT and DATALOGGER_SYS_ROOT do the same
// for the programs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "port/port_names.h"

namespace port {

struct DiscoveryRoots {
  std::filesystem::path dev = "/dev";
  std::filesystem::path sys = "/sys";
};

// The roots from DATALOGGER_DEV_ROOT and DATALOGGER_SYS_ROOT (unset or
// empty: /dev and /sys).
DiscoveryRoots DiscoveryRootsFromEnvironment();

enum class PortKind { usb, acm, uart };
const char* PortKindName(PortKind kind);

struct FoundPort {
  std::string path;         // the device node: /dev/ttyUSB0
  std::string by_id;        // its by-id link name, "" without one
  std::string stable_path;  // the by-id link when there is one, else path
  PortKind kind = PortKind::usb;
  std::string maker;
  std::string model;
  std::string serial;
  friend bool operator==(const FoundPort&, const FoundPort&) = default;
};

// Every port found, each device once: USB adapters first, then the UARTs,
// each group in the natural order of the node names (ttyUSB2 before
// ttyUSB10).
std::vector<FoundPort> DiscoverPorts(const DiscoveryRoots& roots);

// What the port is, for a menu: "FTDI FT232R USB UART (A50285BI)",
// "serial port (UART)".
std::string PortLabel(const FoundPort& port);

// Maker, model and serial number read from a by-id name such as
// "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0": the first word is the
// maker, the last the serial number (when it has a digit), the words
// between the model.
struct ByIdParts {
  std::string maker;
  std::string model;
  std::string serial;
};
ByIdParts ParseByIdName(std::string_view name);

// The port names ("com5") whose link in the folder of `names` leads to
// `port` (to its node or to its by-id link).
std::vector<std::string> NamesLinkedTo(const PortNameMap& names, const FoundPort& port);

}  // namespace port
