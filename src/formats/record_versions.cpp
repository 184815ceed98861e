#include "formats/record_versions.h"

#include <algorithm>
#include <chrono>

namespace formats {
namespace {

// A version counts from the first whole second at or after it was seen:
// records have whole seconds.
std::int64_t SecondUp(std::chrono::system_clock::time_point at) {
  return std::chrono::ceil<std::chrono::seconds>(at.time_since_epoch()).count();
}

}  // namespace

StationMetadata StationMetadataOf(const archive::StationInfo& station) {
  return {station.name,      station.latitude, station.longitude,
          station.elevation, station.comment,  station.network};
}

std::vector<StationKeys> StationKeysOf(const std::vector<archive::StationVersion>& history,
                                       std::string_view logger) {
  std::vector<StationKeys> keys;
  const archive::LoggerChannels none;
  const archive::LoggerChannels* before = &none;
  for (const archive::StationVersion& version : history) {
    const archive::StationInfo& station = version.station;
    StationKeys& one = keys.emplace_back();
    one.start = SecondUp(version.seen);
    one.station = StationMetadataOf(station);
    const auto channels = std::find_if(
        station.loggers.begin(), station.loggers.end(),
        [&](const archive::LoggerChannels& listed) { return listed.logger == logger; });
    if (channels == station.loggers.end()) {
      before = &none;
      continue;
    }
    // An installation's time dates the version that brought it, not a
    // later one that changed only the station's other keys.
    if (channels->since && *channels != *before) one.start = SecondUp(*channels->since);
    before = &*channels;
    one.depths = channels->depths;
    one.sensors = channels->sensors;
    one.serials = channels->serials;
    one.saturation = channels->saturation;
  }
  // A version ends where the next one starts, though that be before its own start.
  for (std::size_t i = keys.size(); i-- > 1;)
    keys[i - 1].start = std::min(keys[i - 1].start, keys[i].start);
  return keys;
}

std::vector<std::int64_t> StartTimes(const std::vector<StationKeys>& keys) {
  std::vector<std::int64_t> starts;
  for (const StationKeys& one : keys) starts.push_back(one.start);
  return starts;
}

ChannelPlace PlaceOf(int quantity, int number, const StationKeys& keys) {
  ChannelPlace place;
  const auto k = static_cast<std::size_t>(number - 1);
  // Probe channel k is that of the heads M k, E k, T k and S k.
  if (quantity >= 1 && quantity <= 3) {
    if (k < keys.depths.size()) place.depth = keys.depths[k];
    if (k < keys.sensors.size()) place.sensor = keys.sensors[k];
    if (k < keys.serials.size()) place.serial = keys.serials[k];
    if (k < keys.saturation.size()) place.saturation = keys.saturation[k];
  }
  return place;
}

}  // namespace formats
