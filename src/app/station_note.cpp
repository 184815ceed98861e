#include "app/station_note.h"

#include <chrono>

namespace app {

void NoteStation(archive::Archive& store, const stations::Station& station,
                 const collect::SyncReport& report) {
  archive::StationInfo info{
      station.name,      station.port,         station.latitude,        station.longitude,
      station.elevation, station.utc_offset_s, station.clock_max_drift, {}};
  for (const stations::StationLogger& logger : station.loggers) {
    info.loggers.push_back(
        {logger.entry ? *logger.entry : collect::LoggerIdentity(report.entries, *logger.address),
         {logger.depths.begin(), logger.depths.end()},
         logger.sensors});
  }
  store.NoteStation(info, std::chrono::system_clock::now());
  for (const collect::SyncTarget& target : report.targets)
    store.NameLogger(target.logger, info.name);
}

}  // namespace app
