// What a logger's record takes from the archive's history: the UTC offset
// of the visit that collected it (exports/record_times.h), and the version
// of the station file that held at its UTC time. Made once per export from
// the sync log and the station's versions; looked up per record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "exports/record_times.h"
#include "formats/record_stream.h"
#include "logger/utc_time.h"

namespace formats {

// The times of a logger's records are those of every face of the archive;
// the field's formats take them under their own names.
using exports::RecordTimes;
using exports::VisitOffsetsOf;

// A version of the station file as one logger's records take it: from
// its start, the station's keys and the depths, sensors, serials and
// saturations of the logger's probe channels 1, 2, ... (index k - 1).
struct StationKeys {
  // Seconds since 1970 (UTC): the logger's `since` where this version
  // changed its channels and gives one, else the first whole second at or
  // after the version was first seen; at most the next version's start.
  std::int64_t start = 0;
  StationMetadata station;
  std::vector<std::optional<archive::Depth>> depths;  // none: the channel has no depth
  std::vector<std::string> sensors;
  std::vector<std::string> serials{};
  std::vector<std::optional<double>> saturation{};
  bool operator==(const StationKeys&) const = default;
};

// The station's own keys of one version.
StationMetadata StationMetadataOf(const archive::StationInfo& station);

// The station's versions, oldest first, with `logger`'s channels from each
// (none in a version that does not list the logger). Each holds from its
// start until the next one's; the records before the first one's start
// take the first. A `since` before an earlier version's start leaves that
// version no time of its own.
std::vector<StationKeys> StationKeysOf(const std::vector<archive::StationVersion>& history,
                                       std::string_view logger);

// When each version starts, oldest first: what RecordTimes takes.
std::vector<std::int64_t> StartTimes(const std::vector<StationKeys>& keys);

// Where channel `number` of `quantity` (1 to 9) measured while `keys` held;
// only probe channels have a place.
ChannelPlace PlaceOf(int quantity, int number, const StationKeys& keys);

}  // namespace formats
