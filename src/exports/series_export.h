// The export of a stored series into a file: the measurement file, byte
// for byte what a readout of the same records writes, or CSV
// (csv_export.h). The records go through the same writers as a readout's:
// the head line from the series' masks, then per record its stored time and
// value words.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "archive/archive.h"
#include "exports/export_outcome.h"
#include "logger/measurement_quantity.h"
#include "port/clock.h"

namespace exports {

enum class ExportFormat { measurement, csv };

// The name an export takes in a folder: the measurement file's name
// ("%s_%d_%d_%d_%d_%d_%d.txt", every character that is unsafe in a file
// name as "_") from the logger and the time of the series' first record as
// the file shows it; ".csv" in place of ".txt" for CSV.
// "T12345FE_2006_3_18_12_0_0.txt".
std::string ExportFileName(const archive::SeriesKey& key, ExportFormat format);

// `output` itself, or the export's name in it when it is a folder.
std::filesystem::path ExportPath(const std::filesystem::path& output, const archive::SeriesKey& key,
                                 ExportFormat format);

struct ExportRequest {
  archive::SeriesId series = 0;
  ExportFormat format = ExportFormat::measurement;
  logger::DisplayMode mode = logger::DisplayMode::moisture;
  // Record times as the file shows them, both inclusive; none is open.
  std::optional<port::LocalDateTime> from = std::nullopt;
  std::optional<port::LocalDateTime> to = std::nullopt;
  std::filesystem::path output = ".";  // a file, or an existing folder
};

// Writes the file whole, or nothing (the outcome names the series by its
// number, its bounds as the file shows them): unless it is written, a file already
// at its place is left as it was. An ArchiveError of a read passes through,
// with the same guarantee.
ExportOutcome ExportSeries(const archive::Archive& archive, const ExportRequest& request);

}  // namespace exports
