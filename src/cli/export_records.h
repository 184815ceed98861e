// `export --logger L | --station S`, and a series in netCDF or ISMN: the
// field's formats of the formats layer, with their arguments and messages.
// `export` hands its arguments here when they ask for one of these
// (IsRecordsExport).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "cli/export_arguments.h"
#include "cli/subcommands.h"

namespace cli {

// The archive of --archive (or the default one) opened for reading;
// nullptr after telling why not.
using ArchiveOpener =
    std::function<std::unique_ptr<archive::Archive>(const std::optional<std::string>& given)>;

// Writes the files and prints their paths; the exit status. `args` as
// given, for the netCDF file's history.
int ExportRecordsCommand(PlainSession& session, const std::vector<std::string>& args,
                         const ExportArguments& arguments, const ArchiveOpener& open);

}  // namespace cli
