// The archive in one SQLite file (write-ahead log, full sync on commit).
//
// Tables (docs/archive.md):
//   logger(id, identity UNIQUE, station_id, utc_offset_s)
//   series(id AUTOINCREMENT, logger_id, first_sector, first_time, masks BLOB[9],
//          UNIQUE(logger_id, first_sector, first_time))
//   record(series_id, place, time, words BLOB) PRIMARY KEY (series_id, place),
//          WITHOUT ROWID; an index by (series_id, time)
//   position(series_id PRIMARY KEY, sector, block, records, last_time)
//   sync_log(id, started_ms, ended_ms, logger_id, series_id, records_new,
//            blocks_read, complete, error, visit_ms, utc_offset_s,
//            clock_drift, clock_set, clock_drift_after)
//   station(id, name UNIQUE); station_version, station_logger,
//          logger_channel: a station's keys from the time first seen
// The file says it is an archive by PRAGMA application_id and gives its
// schema version in PRAGMA user_version. An archive of version 1 (records
// by time) is upgraded by the first writer and read as it is by a reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "archive/archive.h"

namespace archive {

inline constexpr std::int32_t kSqliteApplicationId = 0x444C4152;  // "DLAR"
inline constexpr std::int32_t kSqliteSchemaVersion = 3;

std::unique_ptr<Archive> OpenSqliteArchive(const std::filesystem::path& file,
                                           const OpenOptions& options);

}  // namespace archive
