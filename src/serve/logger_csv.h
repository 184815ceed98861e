// The CSV download of a logger: its series in the order the archive lists
// them, each record as `export --format csv` writes it, into a file of its
// own that is gone once closed; the reply sends it from there, so a long
// series never sits in memory.
#pragma once

#include <optional>
#include <string_view>

#include "archive/archive.h"

namespace serve {

enum class CsvOutcome { written, unknown_logger, no_records };

struct LoggerCsv {
  CsvOutcome outcome = CsvOutcome::written;
  int file = -1;  // open, at its start, when written; the caller closes it
};

// The records of `range` (logger counts); throws std::system_error when the
// file cannot be written, and an ArchiveError of a read.
LoggerCsv WriteLoggerCsv(const archive::Archive& archive, std::string_view logger,
                         const archive::TimeRange& range);

}  // namespace serve
