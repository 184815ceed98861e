// The line's parts, made in one place from --port and the environment: the
// port that start-up opens in place of com5, the folder of port names, and
// where the machine's serial ports are looked for. The window model of the
// line's subcommands and of scripts is made of them; `collect` takes its
// stations' port names and `ports` the machine's ports from them.
#pragma once

#include <optional>
#include <string>

#include "app/form.h"
#include "port/port_discovery.h"
#include "port/port_names.h"

namespace cli {

struct LineParts {
  std::optional<std::string> startup_device;  // of --port; none: com5
  port::PortNameMap port_names;
  port::DiscoveryRoots port_search;
};

// Of --port (`device`) and the environment (the user's folder of port
// names; DATALOGGER_DEV_ROOT and DATALOGGER_SYS_ROOT).
LineParts LinePartsOf(std::optional<std::string> device);

// The window model's options of them.
app::FormOptions FormOptionsOf(const LineParts& parts);

}  // namespace cli
