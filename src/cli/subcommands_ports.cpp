// The machine's serial ports: `ports` lists those the port menu offers,
// with the port names linked to each; `ports link NAME DEVICE` points a
// port name at a device in the folder of port names.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli/json.h"
#include "cli/subcommand_steps.h"
#include "port/port_discovery.h"

namespace cli {
namespace {

constexpr const char* kUsageText = "ports [link NAME DEVICE]";

Json TextOrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

int ListPorts(PlainSession& session) {
  // What the port menu offers, in its order.
  for (const port::FoundPort& p : port::DiscoverPorts(session.line.port_search)) {
    session.out << Dump({{"path", p.path},
                         {"by_id", TextOrNull(p.by_id)},
                         {"kind", port::PortKindName(p.kind)},
                         {"maker", TextOrNull(p.maker)},
                         {"model", TextOrNull(p.model)},
                         {"serial", TextOrNull(p.serial)},
                         {"names", port::NamesLinkedTo(session.line.port_names, p)}})
                << '\n';
  }
  return 0;
}

// A device as the link should hold it: a relative path is taken from the
// current folder, as a shell user means it; a URI stays as given.
std::string LinkTarget(const std::string& device) {
  if (device.find("://") != std::string::npos) return device;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(device, ec);
  return ec ? device : absolute.lexically_normal().string();
}

int LinkName(PlainSession& session, const std::string& name, const std::string& device) {
  const port::PortNameMap& names = session.line.port_names;
  if (!port::PortNameMap::IsPlainName(name) || device.empty()) {
    session.err << "datalogger-cli ports link: '" << name
                << "' is not a port name (a plain name such as com5: no slash, no \"..\")\n";
    return kUsage;
  }
  const std::string target = LinkTarget(device);
  if (const auto error = names.SetLink(name, target)) {
    session.err << "datalogger-cli ports link: " << *error << '\n';
    return kFailed;
  }
  session.out << Dump({{"name", name}, {"device", target}, {"link", names.LinkPath(name).string()}})
              << '\n';
  return 0;
}

int PortsCommand(PlainSession& session, const std::vector<std::string>& args) {
  if (args.empty()) return ListPorts(session);
  if (args.size() == 3 && args[0] == "link") return LinkName(session, args[1], args[2]);
  return Usage(session.err, kUsageText);
}

}  // namespace

void AddPortsSubcommands(SubcommandTable& table) {
  table["ports"] = {
      kUsageText,
      "list the serial ports found (JSON lines); link: point port name NAME at DEVICE",
      PortsCommand,
      {{"link", "", "point a port name at a device", true},
       {"NAME", "", "the port name, e.g. com5", true},
       {"DEVICE", "", "a device path or tcp://HOST:PORT", true}},
      {}};
}

}  // namespace cli
