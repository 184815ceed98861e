// What the archive knows of a logger's station, for its page and charts:
// the offset of its standard time from UTC that its visits stored (else
// the PC's standard offset, as `status` takes it), the station's name, and
// the depth and sensor of its probe channels in the station's newest keys.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "logger/utc_time.h"

namespace serve {

struct LoggerStation {
  std::optional<std::string> station;  // none for a logger no collect has named
  logger::UtcOffset offset = 0;
  std::vector<std::optional<double>> depths;  // of probe channel k at k - 1; none: no depth
  std::vector<std::string> sensors;
};

LoggerStation StationOfLogger(const archive::Archive& archive, std::string_view logger,
                              std::chrono::system_clock::time_point now);

// The name of each channel's line by head: the head, and for a probe
// channel its depth and sensor where known, "M1 (0.05 m, TDR-1)".
std::map<std::string, std::string> LineNames(const std::vector<archive::SeriesInfo>& series,
                                             const LoggerStation& station);

}  // namespace serve
