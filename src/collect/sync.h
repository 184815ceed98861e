// The sync: the loggers the bus search finds (or the addresses asked
// for), for each its state ("DI") and the series it lists, each collected
// into the archive (series_sync.h) and written to the archive's sync log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "collect/bus_targets.h"
#include "collect/sync_result.h"
#include "link/device_link.h"
#include "logger/logger_state.h"

namespace collect {

struct SyncReport {
  std::vector<std::string> entries;  // what the search found
  std::vector<SyncTarget> targets;   // what was worked on
  std::vector<LoggerSync> loggers;
};

// The series to collect from a logger's state: the newest, or with
// `all_series` every listed one, oldest first (the ring overwrites the
// oldest next).
std::vector<logger::TRecordedSeries> SeriesToSync(const logger::TLoggerState& state,
                                                  bool all_series);

// One logger at `target.address`. Its state is asked again, up to
// `options.retries` times, when it comes short or garbled; a state that
// does not come gives one entry without a series. Stops at the first
// series that ends with "no answer", "cancelled" or "archive failed".
LoggerSync SyncLogger(devlink::TDeviceLink& link, archive::Archive& archive,
                      const SyncTarget& target, const SyncOptions& options, const SyncHooks& hooks);

// Searches the bus, then syncs each target in turn; stops after a logger
// whose sync was cancelled or whose archive failed. The link becomes a
// slow line of `options.line_delay_ms` (TDeviceLink::SetLineDelay).
SyncReport Sync(devlink::TDeviceLink& link, archive::Archive& archive, const SyncOptions& options,
                const SyncHooks& hooks);

}  // namespace collect
