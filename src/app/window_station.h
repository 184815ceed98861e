// The window's station file (Archive > Station...): read and written in the
// station file's format, so that `collect` reads it as it is, and checked by
// the station file's reader before it is written. The window's sync notes
// the file's first station.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "stations/station_file.h"

namespace app {

struct StationFileRead {
  std::vector<stations::Station> stations;
  // Why it was not read: the file's problem, or the reader's faults (each
  // naming the file and the line), one a line; "" when it was.
  std::string failure;
};

StationFileRead ReadStationFile(const std::string& path);
// The same for a sync at `now`: a logger installed after it is a fault too.
StationFileRead ReadStationFileForSync(const std::string& path,
                                       std::chrono::system_clock::time_point now);

// Writes `stations` to `path`; when the reader does not take the text, its
// faults and nothing written; nullopt when written.
std::optional<std::string> WriteStationFile(const std::string& path,
                                            const std::vector<stations::Station>& stations);

}  // namespace app
