// The line that `sync` prints for each series worked on, and that `collect`
// prints with the station's port added.
#pragma once

#include "cli/json.h"
#include "collect/sync_result.h"

namespace cli {

// {"logger": ..., "series": ..., "first_sector": ..., "first_time": ...,
//  "last_time": ..., "records_new": ..., "records_total": ...,
//  "blocks_read": ..., "complete": ...} with "error" when not complete;
// the times as the measurement file shows them, in ISO 8601 without a zone.
Json SeriesLine(const collect::SeriesSync& series);

}  // namespace cli
