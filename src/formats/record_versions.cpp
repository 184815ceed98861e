#include "formats/record_versions.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace formats {
namespace {

// Records have whole seconds: one is at or after `at` exactly when it is at
// or after `at` rounded up, and at or before it when at or before it
// rounded down.
std::int64_t SecondUp(std::chrono::system_clock::time_point at) {
  return std::chrono::ceil<std::chrono::seconds>(at.time_since_epoch()).count();
}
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

std::vector<StationKeys> StationKeysOf(const std::vector<archive::StationVersion>& history,
                                       std::string_view logger) {
  std::vector<StationKeys> keys;
  for (const archive::StationVersion& version : history) {
    const archive::StationInfo& station = version.station;
    StationKeys& one = keys.emplace_back();
    one.seen = SecondUp(version.seen);
    one.station = {station.name, station.latitude, station.longitude, station.elevation};
    const auto channels = std::find_if(
        station.loggers.begin(), station.loggers.end(),
        [&](const archive::LoggerChannels& listed) { return listed.logger == logger; });
    if (channels == station.loggers.end()) continue;
    one.depths = channels->depths;
    one.sensors = channels->sensors;
  }
  return keys;
}

std::vector<std::int64_t> SeenTimes(const std::vector<StationKeys>& keys) {
  std::vector<std::int64_t> seen;
  for (const StationKeys& one : keys) seen.push_back(one.seen);
  return seen;
}

ChannelPlace PlaceOf(int quantity, int number, const StationKeys& keys) {
  ChannelPlace place;
  const auto k = static_cast<std::size_t>(number - 1);
  // Probe channel k is that of the heads M k, E k, T k and S k.
  if (quantity >= 1 && quantity <= 3) {
    if (k < keys.depths.size()) place.depth = keys.depths[k];
    if (k < keys.sensors.size()) place.sensor = keys.sensors[k];
  }
  return place;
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

}  // namespace formats
