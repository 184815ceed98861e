// The Frictionless Data Package (a Tabular Data Package) beside a CSV
// export, NAME.datapackage.json for NAME.csv: one tabular resource, the
// CSV (its path, format, encoding, dialect and Table Schema: each column's
// name, type and, in its description, its unit), and the network's
// licence (SPDX), title, description, keywords, citation and DOI
// (`sources`, the DOI also the package's `id`) and contributors (the
// creator as author, the publisher), each where the station file gives it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "formats/csv_table.h"
#include "formats/record_stream.h"

namespace formats {

// Where the package of the CSV file `csv` goes: its ".csv" made
// ".datapackage.json" (appended to any other name).
std::filesystem::path DataPackagePath(const std::filesystem::path& csv);

struct DataPackageFacts {
  std::string csv_name;  // the CSV file's name, the resource's path beside the package
  std::string title;     // where the network gives none
  std::optional<std::int64_t> created{};  // UTC seconds
};

// The package's JSON text, with a final LF.
std::string DataPackageJson(const ExportMetadata& metadata, const std::vector<CsvColumn>& columns,
                            const DataPackageFacts& facts);

}  // namespace formats
