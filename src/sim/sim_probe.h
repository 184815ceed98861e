// The simulated device's probe side: its configuration record, the
// one-wire sensors behind it, the short readout texts, and what the probe's
// setting commands last received.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "probe/probe_image.h"

namespace sim {

struct SimProbe {
  // A record as a probe leaves the factory: Modbus address 100.
  static probe::TProbeConfigImage DefaultRecord();

  probe::TProbeConfigImage record = DefaultRecord();  // "RE" answers it, "SA" replaces it
  // 16-character codes, in the order the one-wire search finds them.
  std::vector<std::string> sensors;
  std::size_t next_sensor = 0;
  std::string counter = "00417";     // "RF"
  std::string version = "T1.10";     // "W"
  std::string channel_cfg = "FF03";  // "RH"

  // Payloads of the setting commands as last received; "SO" is counted.
  std::string pll_div;       // "SQ"
  std::string channel_mask;  // "SR"
  std::string aux;           // "SC"
  int power_commands = 0;
  int rejected_records = 0;  // "SA" payloads that failed the digit rule
};

}  // namespace sim
