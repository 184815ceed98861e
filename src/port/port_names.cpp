#include "port/port_names.h"

#include <cctype>
#include <cstdlib>
#include <system_error>

#include "port/tcp_location.h"

namespace port {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::filesystem::path PortNameMap::DefaultFolder() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0')
    return std::filesystem::path(xdg) / "datalogger" / "ports";
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    return std::filesystem::path(home) / ".config" / "datalogger" / "ports";
  return std::filesystem::path(".datalogger-ports");
}

PortNameMap::PortNameMap(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path PortNameMap::LinkPath(const std::string& name) const {
  return folder_ / Lower(name);
}

bool PortNameMap::IsPortName(const std::string& text) {
  return !text.empty() && text.find('/') == std::string::npos;
}

std::optional<std::filesystem::path> PortNameMap::FindEntry(const std::string& name) const {
  std::error_code ec;
  const std::filesystem::path exact = LinkPath(name);
  if (std::filesystem::exists(std::filesystem::symlink_status(exact, ec))) return exact;
  // Another spelling of the name; the first in name order, so that the
  // choice does not depend on the folder's order.
  std::optional<std::filesystem::path> found;
  const std::string wanted = Lower(name);
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    const std::filesystem::path& path = entry.path();
    if (Lower(path.filename().string()) == wanted && (!found || path < *found)) found = path;
  }
  return found;
}

std::string PortNameMap::DevicePath(const std::string& name) const {
  if (!IsPortName(name)) return name;
  if (const auto entry = FindEntry(name)) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(*entry, ec)))
      return entry->string();
    const std::filesystem::path target = std::filesystem::read_symlink(*entry, ec);
    if (ec) return entry->string();
    // A link to tcp://HOST:PORT dangles as a path; its text is the line.
    if (IsTcpLocation(target.string())) return target.string();
    return target.is_absolute() ? target.string() : (folder_ / target).string();
  }
  const std::string lower = Lower(name);
  if (lower.size() > 3 && lower.compare(0, 3, "com") == 0) {
    char* end = nullptr;
    const long n = std::strtol(lower.c_str() + 3, &end, 10);
    if (end != nullptr && *end == '\0' && n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
  }
  return name;
}

bool PortNameMap::IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name.find('/') == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<std::string> PortNameMap::SetLink(const std::string& name,
                                                const std::string& device) const {
  if (!IsPlainName(name)) return "'" + name + "' is not a port name";
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) return "cannot make the folder " + folder_.string() + ": " + ec.message();
  // A new link beside the old one, renamed over it: the name never dangles.
  const fs::path link = LinkPath(name);
  const fs::path fresh = folder_ / ("." + Lower(name) + ".new");
  fs::remove(fresh, ec);
  fs::create_symlink(device, fresh, ec);
  if (!ec) fs::rename(fresh, link, ec);
  if (!ec) return std::nullopt;
  std::error_code ignored;
  fs::remove(fresh, ignored);
  return "cannot link " + link.string() + " to " + device + ": " + ec.message();
}

}  // namespace port
