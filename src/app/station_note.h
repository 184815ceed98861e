// What a sync of a station keeps of the station in the archive, as
// `collect` and the window's sync do it.
#pragma once

#include "archive/archive.h"
#include "collect/sync.h"
#include "stations/station_file.h"

namespace app {

// The station's keys as its file gives them now, kept in the archive (a
// change from the last ones kept as a new version), and the loggers synced
// named under it. A logger of the file given by its address is named as
// the search named that address.
void NoteStation(archive::Archive& store, const stations::Station& station,
                 const collect::SyncReport& report);

}  // namespace app
