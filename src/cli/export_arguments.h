// `export`'s arguments, read by one parser for both its kinds: a series
// into the measurement file or CSV (exports/), and a logger's or station's
// records, or a series in netCDF or ISMN (formats/, export_records.h).
// Each kind then reads --from and --to its own way: only the field's
// formats take UTC times.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "formats/period_means.h"

namespace cli {

enum class ExportOf { series, logger, station };

struct ExportArguments {
  std::optional<std::string> archive;
  ExportOf of = ExportOf::series;
  std::string name;  // the logger's or the station's
  archive::SeriesId series = 0;
  std::string series_text;  // as given
  std::string format = "measurement";
  bool eps = false;                 // permittivity instead of moisture
  std::optional<std::string> from;  // as given
  std::optional<std::string> to;
  std::optional<std::filesystem::path> output;
  std::optional<std::string> network;
  std::optional<formats::MeanPeriod> mean;
};

// The series' number as `archive list` shows it: a positive decimal.
std::optional<archive::SeriesId> SeriesNumber(const std::string& text);

// nullopt after telling `err` what it does not take.
std::optional<ExportArguments> ParseExportArguments(const std::vector<std::string>& args,
                                                    std::ostream& err);

// Whether the arguments name a logger or station, a format of the field
// (netcdf, ismn), its network or means.
bool IsRecordsExport(const ExportArguments& arguments);

// Tells `err` the line that names what `export` does not take.
std::nullopt_t RefuseExport(std::ostream& err, const std::string& why);

}  // namespace cli
