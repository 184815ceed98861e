// The quality flags of a span's records as the charts mark them: the checks
// of quality/series_checks.h over the logger's records of the span and of a
// day either side of it where the archive holds them, so that a value at
// the span's edge is judged with the values around it, as in a longer span.
// Each channel takes the depth and saturation of the station's version that
// held for its records, and the operator's flags in force give `manual`.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "archive/archive.h"
#include "formats/record_stream.h"
#include "formats/record_versions.h"
#include "quality/channel_series.h"
#include "serve/logger_station.h"

namespace serve {

// The records the checks read beyond each end of the span: a day.
inline constexpr std::int64_t kCheckMargin = 86400;

// One series' records of the span and its margin, as the logger wrote them.
struct CheckedSeries {
  std::vector<std::size_t> columns;  // of each own channel: its place in the union
  std::vector<std::int64_t> times;   // of each record: UTC seconds
  // Of each own channel, each record's value as the checks take it.
  std::vector<std::vector<quality::Sample>> samples;
};

// Of one series, of each own channel, the flags of each record.
using SeriesFlags = std::vector<std::vector<quality::Flags>>;

// Of each series, the flags of its values. `channels` are the union's, in
// its order. A channel is checked in pieces: a new one wherever the
// station's versions move it to another depth or give it another
// saturation, since the values after such a change are those of another
// place. `series` lends the checks its samples and has them back.
std::vector<SeriesFlags> FlagRecords(std::vector<CheckedSeries>& series,
                                     const std::vector<formats::ChannelMetadata>& channels,
                                     const LoggerStation& station,
                                     const formats::RecordTimes& times,
                                     const std::vector<archive::OperatorFlag>& flags);

}  // namespace serve
