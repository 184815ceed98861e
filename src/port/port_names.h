// The program names its ports as the devices' manuals do: "com5" at start-up,
// COM1 to COM8 in the port menu. On Linux these names are links in one
// folder, each pointing at a device:
//
//   ~/.config/datalogger/ports/com5 -> /dev/ttyUSB0
//   ~/.config/datalogger/ports/com6 -> tcp://10.0.0.7:4001  (a device server)
//
// (the folder is $XDG_CONFIG_HOME/datalogger/ports when XDG_CONFIG_HOME is
// set). A name without a link maps to the matching standard serial port,
// COMn to /dev/ttyS(n-1). Names are case-insensitive: "COM5", "com5" and a
// link written "COM5" are the same. Anything else in the folder under the
// name (a file, a folder) is what the name stands for, so that opening it
// says what is wrong. The simulator links a name to its pseudo-terminal.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace port {

class PortNameMap {
 public:
  // The folder of the current user.
  static std::filesystem::path DefaultFolder();

  explicit PortNameMap(std::filesystem::path folder = DefaultFolder());

  // A text with a "/" is a device path; anything else is a port name.
  static bool IsPortName(const std::string& text);

  // The device path that `name` ("com5", "COM3") stands for; a device path
  // stands for itself.
  std::string DevicePath(const std::string& name) const;
  // The link file for `name` in the folder, in lower case (as links are
  // made).
  std::filesystem::path LinkPath(const std::string& name) const;
  // The entry of the folder that holds `name`, whatever its case (a link,
  // dangling or not, or any other file); nullopt when there is none.
  std::optional<std::filesystem::path> FindEntry(const std::string& name) const;
  const std::filesystem::path& Folder() const { return folder_; }
  // Points `name` at `device` (made or replaced in one step; the folder is
  // made if needed); the reason when it cannot. `name` must be plain.
  std::optional<std::string> SetLink(const std::string& name, const std::string& device) const;
  // A name that stays inside the folder: not empty, no slash, no "..".
  static bool IsPlainName(std::string_view name);

 private:
  std::filesystem::path folder_;
};

}  // namespace port
