// What the archive knows of a logger's station, for its page and charts:
// the offset of its standard time from UTC that its visits stored (else
// the PC's standard offset, as `status` takes it), the station's name, and
// the versions of the station file as the exports take them, whose depths
// and sensors name the chart lines of the records they held for.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "formats/record_versions.h"
#include "logger/utc_time.h"

namespace serve {

struct LoggerStation {
  std::optional<std::string> station;  // none for a logger no collect has named
  logger::UtcOffset offset = 0;
  // Oldest first, each with the logger's probe channels (formats::StationKeysOf);
  // none for a logger of no station.
  std::vector<formats::StationKeys> versions;
};

LoggerStation StationOfLogger(const archive::Archive& archive, std::string_view logger,
                              std::chrono::system_clock::time_point now);

// Each record's UTC time and version: by the offsets of the logger's
// visits (else the station's `offset`) and the versions' starts.
formats::RecordTimes RecordTimesOf(const archive::Archive& archive, std::string_view logger,
                                   const LoggerStation& station);

// The name of each channel's line for the records from `first` to `last`
// (UTC): the head, and for a probe channel the depth and sensor of the
// versions that held for them where known, "M1 (0.05 m, TDR-1)"; where they
// changed in between, each change from its time on,
// "M1 (0.05 m, TDR-1; from 2006-05-02 0.08 m, TDR-1b)".
std::vector<std::string> LineNames(const std::vector<formats::ChannelMetadata>& channels,
                                   const LoggerStation& station, const formats::RecordTimes& times,
                                   std::int64_t first, std::int64_t last);

}  // namespace serve
