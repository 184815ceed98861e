// Why the port did not open, as the operator is told at start-up and after
// a choice in the menu "Select Com Port". A port that another program
// holds keeps the system's "Port is already used"; every other cause names
// the port, its device and the cause, with the remedy where there is one:
//
//   Port com5 (/dev/ttyUSB0): no device (No such file or directory) - check
//   the cable and the link /home/op/.config/datalogger/ports/com5
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "port/serial_port.h"

namespace app::msg {

inline constexpr const char* kPortNoDevice = "no device";
inline constexpr const char* kPortNotPermitted = "this user may not open it";
inline constexpr const char* kPortNotATerminal = "not a serial port";
inline constexpr const char* kPortNotOpened = "cannot be opened";
inline constexpr const char* kCheckCable = " - check the cable";
inline constexpr const char* kCheckLink = " and the link ";
inline constexpr const char* kPointLink = " - point the link ";
inline constexpr const char* kAtTheDevice = " at the serial device";
inline constexpr const char* kJoinDialout =
    " - join the dialout group: sudo adduser $USER dialout, then log in again";

// The cause alone, with the system's words: "no device (No such file or
// directory)"; "another program holds it" for a port in use.
std::string PortOpenCause(const port::OpenError& error);

// `port` as the operator named it ("com5", or a device path), `device` the
// path opened, `link` the folder entry that maps the name (nullopt for a
// device path).
std::string PortNotOpened(const std::string& port, const std::string& device,
                          const port::OpenError& error,
                          const std::optional<std::filesystem::path>& link);

}  // namespace app::msg
