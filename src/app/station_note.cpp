#include "app/station_note.h"

#include <chrono>

namespace app {

void NoteStation(archive::Archive& store, const stations::Station& station,
                 const collect::SyncReport& report) {
  archive::StationInfo info{
      station.name,      station.port,         station.latitude,        station.longitude,
      station.elevation, station.utc_offset_s, station.clock_max_drift, {},
      station.comment,   station.network};
  for (const stations::StationLogger& logger : station.loggers) {
    archive::LoggerChannels& channels = info.loggers.emplace_back();
    channels.logger =
        logger.entry ? *logger.entry : collect::LoggerIdentity(report.entries, *logger.address);
    channels.depths.assign(logger.depths.begin(), logger.depths.end());
    channels.sensors = logger.sensors;
    channels.serials = logger.serials;
    channels.saturation.assign(logger.saturation.begin(), logger.saturation.end());
    if (logger.since)
      channels.since = std::chrono::system_clock::time_point(std::chrono::seconds(*logger.since));
  }
  store.NoteStation(info, std::chrono::system_clock::now());
  for (const collect::SyncTarget& target : report.targets)
    store.NameLogger(target.logger, info.name);
}

}  // namespace app
