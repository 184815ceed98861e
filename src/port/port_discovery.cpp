#include "port/port_discovery.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <system_error>

namespace port {
namespace {

namespace fs = std::filesystem;

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// "ttyUSB" + digits, and the like.
bool IsNumbered(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     IsDigit);
}

// Runs of digits compare as numbers: ttyUSB2 before ttyUSB10.
bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const std::size_t start_a = i;
      const std::size_t start_b = j;
      while (i < a.size() && IsDigit(a[i])) ++i;
      while (j < b.size() && IsDigit(b[j])) ++j;
      const std::string run_a = a.substr(start_a, i - start_a);
      const std::string run_b = b.substr(start_b, j - start_b);
      const auto trimmed = [](const std::string& run) {
        return run.substr(std::min(run.find_first_not_of('0'), run.size() - 1));
      };
      const std::string na = trimmed(run_a);
      const std::string nb = trimmed(run_b);
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

// The entries of a folder by name, in order; none when it cannot be read.
std::vector<fs::path> Entries(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path());
  std::sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
    return NaturalLess(a.string(), b.string());
  });
  return entries;
}

// A sysfs attribute: its first line without surrounding blanks; "" if none.
std::string Attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  const auto first = line.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

PortKind KindOfNode(std::string_view node) {
  if (node.substr(0, 6) == "ttyACM") return PortKind::acm;
  if (node.substr(0, 4) == "ttyS") return PortKind::uart;
  return PortKind::usb;
}

std::string NodeKey(const fs::path& node) { return node.lexically_normal().string(); }

// The USB device above a tty's sysfs device: the first of the device folder
// and its two parents that names a product or maker.
fs::path UsbDeviceFolder(const DiscoveryRoots& roots, const std::string& node) {
  std::error_code ec;
  fs::path folder = fs::canonical(roots.sys / "class" / "tty" / node / "device", ec);
  if (ec) return {};
  for (int level = 0; level < 3 && !folder.empty(); ++level) {
    if (Exists(folder / "product") || Exists(folder / "manufacturer")) return folder;
    if (folder == folder.parent_path()) break;
    folder = folder.parent_path();
  }
  return {};
}

void FillDetails(const DiscoveryRoots& roots, FoundPort& port) {
  const ByIdParts parts = ParseByIdName(port.by_id);
  port.maker = parts.maker;
  port.model = parts.model;
  port.serial = parts.serial;
  const fs::path usb = UsbDeviceFolder(roots, fs::path(port.path).filename().string());
  if (usb.empty()) return;
  // sysfs keeps the blanks that the by-id name turned into underscores.
  for (auto [field, attribute] :
       {std::pair{&port.maker, "manufacturer"}, std::pair{&port.model, "product"},
        std::pair{&port.serial, "serial"}}) {
    std::string value = Attribute(usb / attribute);
    if (!value.empty()) *field = std::move(value);
  }
}

// A UART slot of the driver with hardware behind it.
bool IsRealUart(const fs::path& tty) {
  if (!Exists(tty / "device")) return false;
  const auto nonzero = [](const std::string& text) {
    return !text.empty() && std::strtoul(text.c_str(), nullptr, 0) != 0;
  };
  if (Exists(tty / "type")) return nonzero(Attribute(tty / "type"));
  return nonzero(Attribute(tty / "port"));
}

}  // namespace

DiscoveryRoots DiscoveryRootsFromEnvironment() {
  DiscoveryRoots roots;
  if (const char* dev = std::getenv("DATALOGGER_DEV_ROOT"); dev != nullptr && *dev != '\0')
    roots.dev = dev;
  if (const char* sys = std::getenv("DATALOGGER_SYS_ROOT"); sys != nullptr && *sys != '\0')
    roots.sys = sys;
  return roots;
}

const char* PortKindName(PortKind kind) {
  switch (kind) {
    case PortKind::usb: return "usb";
    case PortKind::acm: return "acm";
    case PortKind::uart: return "uart";
  }
  return "?";
}

std::vector<FoundPort> DiscoverPorts(const DiscoveryRoots& roots) {
  std::map<std::string, FoundPort> usb;  // by node
  const fs::path by_id = roots.dev / "serial" / "by-id";
  for (const fs::path& link : Entries(by_id)) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(link, ec);
    if (ec) continue;
    // udev writes the links relative (../../ttyUSB0), so they stay inside
    // the folder given.
    const fs::path node = (target.is_absolute() ? target : by_id / target).lexically_normal();
    if (!Exists(node)) continue;
    FoundPort port;
    port.path = node.string();
    port.by_id = link.filename().string();
    port.stable_path = link.string();
    port.kind = KindOfNode(node.filename().string());
    usb.try_emplace(NodeKey(node), std::move(port));
  }
  for (const fs::path& entry : Entries(roots.dev)) {
    const std::string name = entry.filename().string();
    if (!IsNumbered(name, "ttyUSB") && !IsNumbered(name, "ttyACM")) continue;
    FoundPort port;
    port.path = entry.string();
    port.stable_path = port.path;
    port.kind = KindOfNode(name);
    usb.try_emplace(NodeKey(entry), std::move(port));
  }

  std::vector<FoundPort> found;
  for (auto& [key, port] : usb) found.push_back(std::move(port));
  for (const fs::path& tty : Entries(roots.sys / "class" / "tty")) {
    const std::string name = tty.filename().string();
    if (!IsNumbered(name, "ttyS") || !IsRealUart(tty) || !Exists(roots.dev / name)) continue;
    FoundPort port;
    port.path = (roots.dev / name).string();
    port.stable_path = port.path;
    port.kind = PortKind::uart;
    found.push_back(std::move(port));
  }
  for (FoundPort& port : found) FillDetails(roots, port);
  std::stable_sort(found.begin(), found.end(), [](const FoundPort& a, const FoundPort& b) {
    const bool a_uart = a.kind == PortKind::uart;
    const bool b_uart = b.kind == PortKind::uart;
    if (a_uart != b_uart) return b_uart;
    return NaturalLess(a.path, b.path);
  });
  return found;
}

std::string PortLabel(const FoundPort& port) {
  std::string label = port.maker;
  if (!port.model.empty()) label += (label.empty() ? "" : " ") + port.model;
  if (label.empty()) {
    switch (port.kind) {
      case PortKind::usb: label = "USB serial adapter"; break;
      case PortKind::acm: label = "USB serial device (ACM)"; break;
      case PortKind::uart: label = "serial port (UART)"; break;
    }
  }
  if (!port.serial.empty()) label += " (" + port.serial + ")";
  return label;
}

ByIdParts ParseByIdName(std::string_view name) {
  if (name.substr(0, 4) == "usb-") name.remove_prefix(4);
  // The interface suffix: -if00, -if00-port0.
  if (const auto suffix = name.rfind("-if"); suffix != std::string_view::npos) {
    const std::string_view rest = name.substr(suffix + 3);
    const bool interface = rest.size() >= 2 && IsDigit(rest[0]) && IsDigit(rest[1]) &&
                           (rest.size() == 2 || rest.substr(2, 5) == "-port");
    if (interface) name = name.substr(0, suffix);
  }
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('_', start), name.size());
    if (end > start) words.emplace_back(name.substr(start, end - start));
    start = end + 1;
  }
  ByIdParts parts;
  if (words.empty()) return parts;
  if (words.size() == 1) {
    parts.model = words.front();
    return parts;
  }
  parts.maker = words.front();
  std::size_t last_model = words.size() - 1;
  // Serial numbers carry digits; a last word without one is the model's.
  if (words.size() >= 3 && std::any_of(words.back().begin(), words.back().end(), IsDigit)) {
    parts.serial = words.back();
    last_model = words.size() - 2;
  }
  for (std::size_t i = 1; i <= last_model; ++i) parts.model += (i > 1 ? " " : "") + words[i];
  return parts;
}

std::vector<std::string> NamesLinkedTo(const PortNameMap& names, const FoundPort& port) {
  std::vector<std::string> linked;
  const auto same = [](const fs::path& a, const std::string& b) {
    std::error_code ec;
    if (b.empty()) return false;
    if (fs::equivalent(a, b, ec)) return true;
    return a.lexically_normal() == fs::path(b).lexically_normal();
  };
  for (const fs::path& entry : Entries(names.Folder())) {
    std::error_code ec;
    if (!fs::is_symlink(entry, ec)) continue;
    const std::string name = entry.filename().string();
    const fs::path device = names.DevicePath(name);
    if (same(device, port.path) || same(device, port.stable_path)) linked.push_back(name);
  }
  return linked;
}

}  // namespace port
