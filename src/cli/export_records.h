// `export --logger L | --station S`, and a series in netCDF or ISMN: the
// field's formats of the formats layer, with their arguments and messages.
// `export` hands its arguments here when they ask for one of these.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "cli/subcommands.h"

namespace cli {

// The series' number as `archive list` shows it: a positive decimal.
std::optional<archive::SeriesId> SeriesNumber(const std::string& text);

// Whether `export`'s arguments name a logger or station, or a format of
// the field (netcdf, ismn).
bool IsRecordsExport(const std::vector<std::string>& args);

// The archive of --archive (or the default one) opened for reading;
// nullptr after telling why not.
using ArchiveOpener =
    std::function<std::unique_ptr<archive::Archive>(const std::optional<std::string>& given)>;

// Writes the files and prints their paths; the exit status.
int ExportRecordsCommand(Session& session, const std::vector<std::string>& args,
                         const ArchiveOpener& open);

}  // namespace cli
