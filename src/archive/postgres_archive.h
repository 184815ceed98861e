// The archive in a PostgreSQL database, shared by any number of collectors.
//
// Its tables are in the schema `datalogger` (docs/archive.md):
//   schema_version(application, version)   one row: 'datalogger archive', 1
//   logger(id IDENTITY, identity UNIQUE)
//   series(id IDENTITY, logger_id, first_sector, first_time, masks bytea[9],
//          UNIQUE(logger_id, first_sector, first_time))
//   record(series_id, time, words bytea) PRIMARY KEY (series_id, time)
//   position(series_id PRIMARY KEY, sector, block, records, last_time)
//   sync_log(id IDENTITY, started, ended, logger_id, series_id, records_new,
//            blocks_read, complete, error)
// A schema `datalogger` without that version row is another program's and
// is refused; an empty one (made ready by an administrator) is used.
#pragma once

#include <memory>
#include <string_view>

#include "archive/archive.h"

namespace archive {

// `uri` is a libpq connection URI (postgresql:// or postgres://).
std::unique_ptr<Archive> OpenPostgresArchive(std::string_view uri, const OpenOptions& options);

}  // namespace archive
