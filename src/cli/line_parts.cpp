#include "cli/line_parts.h"

#include <utility>

namespace cli {

LineParts LinePartsOf(std::optional<std::string> device) {
  return {std::move(device), port::PortNameMap(), port::DiscoveryRootsFromEnvironment()};
}

app::FormOptions FormOptionsOf(const LineParts& parts) {
  app::FormOptions options;
  options.startup_device = parts.startup_device;
  options.port_names = parts.port_names;
  options.port_search = parts.port_search;
  return options;
}

}  // namespace cli
