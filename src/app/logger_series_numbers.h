// What the last sync of this run tells of the series a logger lists: for
// each series of the archive it met, the logger's own number for it (0 the
// newest, as the window's series list counts), and for each entry of the
// series list its tooltip.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/archive_sync.h"
#include "logger/recorded_series.h"

namespace app {

// The logger's own number of each series of the archive that `sync` worked
// on, as the logger's sector table gave it at the sync's visit.
std::map<archive::SeriesId, int> LoggerSeriesNumbers(const ArchiveSync& sync);

// The tooltip of each entry of the series list `listed` of logger `logger`
// (the device's search entry): its place in the flash from the state, and
// where `sync` met it, its first and last record and records in the
// archive:
//
//   series 0 of T12345FE: from sector 3, 352 blocks
//   in the archive (archive id 4): 2006-03-18 12:00:00 to 2006-04-08 08:50:00, 3000 records
std::vector<std::string> SeriesTips(const std::vector<logger::TRecordedSeries>& listed,
                                    const std::string& logger,
                                    const std::optional<ArchiveSync>& sync);

}  // namespace app
