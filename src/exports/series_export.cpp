#include "exports/series_export.h"

#include <cerrno>

#include "exports/csv_export.h"
#include "exports/export_target.h"
#include "exports/series_channels.h"
#include "exports/shown_time.h"
#include "logger/clock.h"
#include "logger/measurement_export.h"
#include "logger/part_file.h"

namespace exports {
namespace {

ExportOutcome Outcome(ExportStatus status, const std::filesystem::path& path = {},
                      std::error_code error = {}) {
  return {status, path, 0, error};
}

// A stream that failed leaves errno from the system call that failed.
std::error_code WriteError(int error) {
  return {error != 0 ? error : EIO, std::generic_category()};
}

// Ends the walk of the records at the first row the file did not take.
struct WriteStopped {
  int error;  // errno right after the failed write
};

// Hands the head line from `masks`, then the records of `range` to `sink`;
// gives the number of rows.
std::uint64_t WriteRecords(const archive::Archive& archive, archive::SeriesId series,
                           const archive::ChannelMasks& masks, const archive::TimeRange& range,
                           logger::TReadoutSink& sink) {
  const std::vector<Channel> channels = Channels(masks);
  std::uint64_t rows = 0;
  sink.WriteHeadLine(masks);
  archive.ForEachRecord(series, range, [&](const archive::RecordView& record) {
    sink.TimeField(record.time);
    for (std::size_t i = 0; i < record.words.size() && i < channels.size(); ++i)
      sink.ValueField(channels[i].quantity, record.words[i]);
    sink.EndRow();
    if (!sink.Good()) throw WriteStopped{errno};
    ++rows;
  });
  return rows;
}

// Through `Writer` (TMeasurementExport or CsvExport) into `part`.
template <typename Writer>
ExportOutcome WriteFile(const archive::Archive& archive, const archive::SeriesInfo& series,
                        const archive::TimeRange& range, logger::DisplayMode mode,
                        logger::PartFile& part) {
  const std::filesystem::path& path = part.FinalPath();
  Writer writer(mode);
  errno = 0;
  if (!writer.Open(part.TemporaryPath().string()))
    return Outcome(ExportStatus::cannot_write, path, WriteError(errno));
  ExportOutcome written = Outcome(ExportStatus::written, path);
  try {
    written.rows = WriteRecords(archive, series.id, series.masks, range, writer);
  } catch (const WriteStopped& stopped) {
    return Outcome(ExportStatus::cannot_write, path, WriteError(stopped.error));
  }
  errno = 0;
  if (!writer.Close()) return Outcome(ExportStatus::cannot_write, path, WriteError(errno));
  if (written.rows == 0) return Outcome(ExportStatus::no_records, path);
  if (!part.Commit()) return Outcome(ExportStatus::cannot_write, path, part.Error());
  return written;
}

}  // namespace

std::string ExportFileName(const archive::SeriesKey& key, ExportFormat format) {
  std::string name =
      logger::MeasurementFileName(key.logger, logger::DeviceTimeFields(key.first_time));
  if (format == ExportFormat::csv) name.replace(name.size() - 4, 4, ".csv");
  return name;
}

std::filesystem::path ExportPath(const std::filesystem::path& output, const archive::SeriesKey& key,
                                 ExportFormat format) {
  std::error_code ignored;  // what is not a folder is taken as the file's name
  if (!std::filesystem::is_directory(output, ignored)) return output;
  return (output / ExportFileName(key, format)).lexically_normal();
}

ExportOutcome ExportSeries(const archive::Archive& archive, const ExportRequest& request) {
  const std::optional<archive::SeriesInfo> series = archive.GetSeries(request.series);
  if (!series) return Outcome(ExportStatus::unknown_series);
  const std::filesystem::path path = ExportPath(request.output, series->key, request.format);
  const std::optional<archive::TimeRange> range = CountsShownBetween(request.from, request.to);
  if (!range) return Outcome(ExportStatus::no_records, path);
  const auto target = ExportTarget(path, archive.Location());
  if (const auto* refused = std::get_if<std::error_code>(&target))
    return Outcome(ExportStatus::cannot_write, path, *refused);
  logger::PartFile part(std::get<std::filesystem::path>(target));
  if (!part.Created()) return Outcome(ExportStatus::cannot_write, path, part.Error());
  return request.format == ExportFormat::csv
             ? WriteFile<CsvExport>(archive, *series, *range, request.mode, part)
             : WriteFile<logger::TMeasurementExport>(archive, *series, *range, request.mode, part);
}

}  // namespace exports
