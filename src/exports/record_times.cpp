#include "exports/record_times.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace exports {
namespace {

// A visit is taken at the whole second it began in.
std::int64_t SecondDown(std::chrono::system_clock::time_point at) {
  return std::chrono::floor<std::chrono::seconds>(at.time_since_epoch()).count();
}

}  // namespace

std::vector<VisitOffset> VisitOffsets(const std::vector<archive::SyncLogEntry>& log,
                                      std::string_view logger) {
  std::vector<VisitOffset> visits;
  std::set<std::int64_t> taken;
  for (const archive::SyncLogEntry& entry : log) {
    if (entry.logger != logger || !entry.utc_offset_s) continue;
    const std::int64_t visit = SecondDown(entry.visit.value_or(entry.started));
    if (taken.insert(visit).second) visits.push_back({visit, *entry.utc_offset_s});
  }
  std::stable_sort(visits.begin(), visits.end(),
                   [](const VisitOffset& a, const VisitOffset& b) { return a.visit < b.visit; });
  return visits;
}

std::vector<VisitOffset> VisitOffsetsOf(const archive::Archive& archive, std::string_view logger) {
  return VisitOffsets(archive.SyncLogOf(logger), logger);
}

logger::UtcOffset LoggerUtcOffset(const archive::Archive& archive, std::string_view logger) {
  for (const archive::SeriesInfo& series : archive.FindSeries(logger))
    if (series.utc_offset_s) return *series.utc_offset_s;
  return logger::PcStandardOffset(std::chrono::system_clock::now());
}

namespace {

// The offsets of the visits in `log`; where it holds none, the one the
// logger keeps.
LoggerOffsets OffsetsOf(const archive::Archive& archive, std::string_view logger,
                        const std::vector<archive::SyncLogEntry>& log) {
  LoggerOffsets offsets;
  offsets.visits = VisitOffsets(log, logger);
  if (offsets.visits.empty()) offsets.without_visit = LoggerUtcOffset(archive, logger);
  return offsets;
}

}  // namespace

LoggerOffsets LoggerOffsetsOf(const archive::Archive& archive, std::string_view logger) {
  return OffsetsOf(archive, logger, archive.SyncLogOf(logger));
}

RecordTimes::RecordTimes(const std::vector<VisitOffset>& visits, logger::UtcOffset without_visit,
                         std::vector<std::int64_t> seen)
    : seen_(std::move(seen)) {
  for (const VisitOffset& visit : visits) {
    // A record is at or before the visit by the visit's offset while its
    // count is at most the count the clock showed at the visit.
    const std::int64_t count = logger::CountOfUtc(visit.visit, visit.utc_offset_s);
    const std::int64_t reach = reach_.empty() ? count : std::max(reach_.back(), count);
    // A visit of the offset of the one before it takes over that one's
    // records: the run's last visit is all a search needs.
    if (!offsets_.empty() && offsets_.back() == visit.utc_offset_s) {
      reach_.back() = reach;
      continue;
    }
    reach_.push_back(reach);
    offsets_.push_back(visit.utc_offset_s);
  }
  if (offsets_.empty()) {
    reach_.push_back(logger::kLargestCount);
    offsets_.push_back(without_visit);
  }
  least_ = *std::min_element(offsets_.begin(), offsets_.end());
  most_ = *std::max_element(offsets_.begin(), offsets_.end());
}

logger::UtcOffset RecordTimes::SearchOffset(std::uint32_t count) const {
  // The first visit whose own count reaches the record's is the first
  // whose running largest does.
  const auto at = std::lower_bound(reach_.begin(), reach_.end(), std::int64_t{count});
  return at == reach_.end() ? offsets_.back() : offsets_[at - reach_.begin()];
}

std::size_t RecordTimes::VersionAt(std::int64_t utc) const {
  const auto after = std::upper_bound(seen_.begin(), seen_.end(), utc);
  return after == seen_.begin() ? 0 : static_cast<std::size_t>(after - seen_.begin()) - 1;
}

std::int64_t RecordUtc(const archive::Archive& archive, std::string_view logger,
                       std::uint32_t count) {
  constexpr logger::UtcOffset kWiderThanAnyOffset = 86400;
  const std::chrono::system_clock::time_point earliest{
      std::chrono::seconds(logger::UtcOfCount(count, kWiderThanAnyOffset))};
  // None that late: the record is newer than every visit, and takes the
  // last one's offset, as the logger keeps it.
  return RecordTimes(OffsetsOf(archive, logger, archive.SyncLogSince(logger, earliest)))
      .UtcOf(count);
}

}  // namespace exports
