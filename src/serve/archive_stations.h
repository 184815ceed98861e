// The station facts that an archive of series, positions and the sync log
// holds: the state from the sync log and the newest record, the offset of
// the PC's time zone in standard time, and no depths.
#pragma once

#include <chrono>

#include "serve/station_source.h"

namespace serve {

// A state from the logger's visits (newest last) and its newest record:
// "failing" when the last visit did not complete, else "late" when the
// newest record is older than `max_age` (or there is none), else "ok".
std::string StateOf(bool last_visit_complete, std::optional<std::int64_t> record_age_s,
                    std::chrono::seconds max_age);

class ArchiveStations final : public StationSource {
 public:
  explicit ArchiveStations(std::chrono::seconds max_age = std::chrono::hours(24))
      : max_age_(max_age) {}
  std::vector<LoggerStatus> Status(const archive::Archive& archive,
                                   std::chrono::system_clock::time_point now) const override;
  UtcOffset OffsetOf(const archive::Archive& archive, std::string_view logger) const override;
  std::map<std::string, double> DepthsOf(const archive::Archive& archive,
                                         std::string_view logger) const override;

 private:
  std::chrono::seconds max_age_;
};

}  // namespace serve
