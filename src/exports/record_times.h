// Each record's UTC time as every face of the archive gives it (the
// exports, the window's tables, `status`, the web page): its logger's count
// by the offset of the visit that collected it, from the sync log; and the
// version of the station file that held then. Made once per logger from
// its log and looked up per record.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "logger/utc_time.h"

namespace exports {

// A visit of a logger and the offset of its standard time from UTC that
// the visit used.
struct VisitOffset {
  std::int64_t visit = 0;  // when it began, seconds since 1970 (UTC), rounded down
  logger::UtcOffset utc_offset_s = 0;
  bool operator==(const VisitOffset&) const = default;
};

// The visits of `logger` that stored an offset, oldest first, each once
// (the log has an entry per series a visit worked on).
std::vector<VisitOffset> VisitOffsets(const std::vector<archive::SyncLogEntry>& log,
                                      std::string_view logger);
// The same from the archive's log of `logger`.
std::vector<VisitOffset> VisitOffsetsOf(const archive::Archive& archive, std::string_view logger);

// The standard time of `logger` ahead of UTC where no visit in the log
// gives one: the offset its last visit that gave one stored with it, else
// (an archive of before the offsets) the standard offset of the PC's time
// zone now (TZ).
logger::UtcOffset LoggerUtcOffset(const archive::Archive& archive, std::string_view logger);

// What a logger's records take their offsets from.
struct LoggerOffsets {
  std::vector<VisitOffset> visits;      // oldest first
  logger::UtcOffset without_visit = 0;  // for a logger without any
};
// Its visits' offsets, and LoggerUtcOffset where there are none.
LoggerOffsets LoggerOffsetsOf(const archive::Archive& archive, std::string_view logger);

class RecordTimes {
 public:
  // `visits` oldest first; a logger without any reads every count with
  // `without_visit`. `seen`: when each version was first seen, oldest first.
  RecordTimes(const std::vector<VisitOffset>& visits, logger::UtcOffset without_visit,
              std::vector<std::int64_t> seen);
  explicit RecordTimes(const LoggerOffsets& offsets, std::vector<std::int64_t> seen = {})
      : RecordTimes(offsets.visits, offsets.without_visit, std::move(seen)) {}

  // The offset of the visit that collected the record of `count`: the
  // earliest visit at or after the record's UTC time by that visit's
  // offset; the last visit's for a record newer than every visit.
  logger::UtcOffset OffsetOf(std::uint32_t count) const {
    // One offset over every visit, the common case: no search.
    return offsets_.size() == 1 ? offsets_.front() : SearchOffset(count);
  }
  std::int64_t UtcOf(std::uint32_t count) const {
    return logger::UtcOfCount(count, OffsetOf(count));
  }
  // The version with the newest `seen` at or before `utc`; the first for a
  // record older than every version.
  std::size_t VersionAt(std::int64_t utc) const;

  // The smallest and the largest offset any record takes.
  logger::UtcOffset LeastOffset() const { return least_; }
  logger::UtcOffset MostOffset() const { return most_; }

  // Where the offset changes: a record of a count up to Reaches()[i] (and
  // above Reaches()[i - 1]) takes Offsets()[i]; one above every reach the
  // last. Two RecordTimes with the same of both give every count the same
  // offset.
  const std::vector<std::int64_t>& Reaches() const { return reach_; }
  const std::vector<logger::UtcOffset>& Offsets() const { return offsets_; }

 private:
  logger::UtcOffset SearchOffset(std::uint32_t count) const;

  // Per run of visits of one offset: the largest count collected by its
  // last visit or an earlier one (a record's count is at most its visit's
  // count), rising, and the offset; never empty.
  std::vector<std::int64_t> reach_;
  std::vector<logger::UtcOffset> offsets_;
  logger::UtcOffset least_, most_;
  std::vector<std::int64_t> seen_;
};

// The UTC time of `logger`'s record of `count`, as RecordTimes of its whole
// log gives it, read from the end of the log alone: a visit that began more
// than a day (wider than any offset) before the record's time cannot have
// collected it.
std::int64_t RecordUtc(const archive::Archive& archive, std::string_view logger,
                       std::uint32_t count);

}  // namespace exports
