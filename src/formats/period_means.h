// Hourly and daily means of a record stream: for each logger's channel, the
// mean of its values without an error code and without a quality flag
// (record_flags.h) in each hour or day of UTC, from the full hour or
// midnight UTC to the next (excluded), with the count of those values. A
// period in which the logger has no record is left out; one whose records
// all have error codes or flags is given with a count of 0.
//
// The values are the measurement file's as it rounds them (the cell's
// text), summed as doubles. The periods of a logger come in time order: a
// record of a set-back clock whose time lies before its logger's current
// period is flagged and opens none again.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/record_flags.h"
#include "formats/record_stream.h"

namespace formats {

enum class MeanPeriod { hour, day };

// "hour" or "day"; nullopt for any other text.
std::optional<MeanPeriod> MeanPeriodOf(std::string_view text);
std::int64_t PeriodSeconds(MeanPeriod period);
// The start of the period that holds `utc` (seconds since 1970, UTC).
std::int64_t PeriodStart(std::int64_t utc, MeanPeriod period);
// A mean as the exports write it: six decimals, far finer than the one or
// two of the values it takes, trailing zeros dropped ("49.85", "10"); a
// "." whatever the locale.
std::string MeanText(double mean);

struct PeriodMean {
  std::size_t logger = 0;   // index into ExportMetadata::loggers
  std::int64_t start = 0;   // UTC seconds since 1970
  std::int64_t end = 0;     // the next period's start: excluded
  std::size_t version = 0;  // the station file's version of the period's first record
  // Per channel of its logger: the mean, NaN where no value counted; and
  // the count of the values it takes.
  std::vector<double> means;
  std::vector<std::uint32_t> counts;
};

// The means of records taken one by one, in the stream's order.
class PeriodMeans {
 public:
  PeriodMeans(const ExportMetadata& metadata, MeanPeriod period);
  void Add(const StreamRecord& record, std::span<const quality::Flags> flags);
  // After the last record: every period still open is complete.
  void Finish();
  // The next complete period: by their starts, a station's loggers in
  // their order at the same start; nullopt while none is complete.
  std::optional<PeriodMean> Next();

 private:
  struct Open {
    bool open = false;
    std::int64_t start = 0;
    std::size_t version = 0;
    std::vector<double> sums;
    std::vector<std::uint32_t> counts;
  };
  // Completes the open periods that start before `start`.
  void CompleteBefore(std::int64_t start);

  MeanPeriod period_;
  std::vector<Open> open_;  // per logger
  std::deque<PeriodMean> complete_;
};

// The means of a stream's records, read as they complete.
class MeanStream {
 public:
  // `flags`: of the records (record_flags.h); none: no value flagged.
  MeanStream(RecordStream& records, const ExportMetadata& metadata, MeanPeriod period,
             const ExportFlags* flags = nullptr)
      : records_(records), flags_(flags, metadata.loggers.size()), means_(metadata, period) {}
  // The next period's means, or nullptr after the last; valid until the
  // next call.
  const PeriodMean* Next();
  // The records read so far.
  std::uint64_t Records() const { return records_read_; }

 private:
  RecordStream& records_;
  RecordFlags flags_;
  PeriodMeans means_;
  std::optional<PeriodMean> current_;
  bool ended_ = false;
  std::uint64_t records_read_ = 0;
};

}  // namespace formats
