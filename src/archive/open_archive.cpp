// The back end is chosen by the location: a URI names a database server,
// anything else is a file.
#include "archive/archive.h"
#include "archive/archive_location.h"
#include "archive/postgres_archive.h"
#include "archive/sqlite_archive.h"

namespace archive {

std::unique_ptr<Archive> OpenArchive(std::string_view location, const OpenOptions& options) {
  if (IsPostgresUri(location)) return OpenPostgresArchive(location, options);
  if (location.empty())
    throw ArchiveError(ArchiveError::Cause::kInvalid, "archive: no location given");
  return OpenSqliteArchive(std::filesystem::path(location), options);
}

}  // namespace archive
