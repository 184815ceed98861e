// The program names its ports as the devices' manuals do: "com5" at start-up,
// COM1 to COM8 in the port menu. On Linux these names are links in one
// folder, each pointing at a device:
//
//   ~/.config/datalogger/ports/com5 -> /dev/ttyUSB0
//
// (the folder is $XDG_CONFIG_HOME/datalogger/ports when XDG_CONFIG_HOME is
// set). A name without a link maps to the matching standard serial port,
// COMn to /dev/ttyS(n-1). Names are case-insensitive: "COM5" and "com5" are
// the same link. The simulator links a name to its pseudo-terminal.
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

  // The device path that `name` ("com5", "COM3") stands for.
  std::string DevicePath(const std::string& name) const;
  // The link file for `name` in the folder.
  std::filesystem::path LinkPath(const std::string& name) const;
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
