// What the web page tells of each logger beyond its records: its state (as
// `datalogger-cli status` gives it), the offset of its standard time from
// UTC, and the depth of its probe channels. One seam: the page asks it and
// never the archive's tables, so a richer source of station facts takes
// its place without touching the pages.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "serve/utc_time.h"

namespace serve {

// One logger's line of `status`. Times are UTC seconds since 1970.
struct LoggerStatus {
  std::optional<std::string> station;  // none for a logger no collect has named
  std::string logger;
  std::string state;  // "ok", "late", "failing"
  std::optional<std::int64_t> last_visit;
  bool last_visit_complete = false;
  std::uint64_t failed_visits = 0;
  std::optional<std::int64_t> last_record;
  std::optional<std::int64_t> record_age_s;
  std::optional<std::int64_t> clock_drift;
  std::uint64_t records = 0;
  std::uint64_t series = 0;
  std::optional<std::string> error;  // the last visit's, when failing
};

class StationSource {
 public:
  virtual ~StationSource() = default;
  // Every logger of the archive, ordered by station then logger.
  virtual std::vector<LoggerStatus> Status(const archive::Archive& archive,
                                           std::chrono::system_clock::time_point now) const = 0;
  virtual UtcOffset OffsetOf(const archive::Archive& archive, std::string_view logger) const = 0;
  // Depth in metres below the surface by channel head ("M1"); empty where
  // the archive knows none.
  virtual std::map<std::string, double> DepthsOf(const archive::Archive& archive,
                                                 std::string_view logger) const = 0;
};

}  // namespace serve
