#include "exports/series_export.h"

#include <cerrno>

#include "exports/csv_export.h"
#include "exports/export_target.h"
#include "exports/series_channels.h"
#include "exports/shown_time.h"
#include "logger/clock.h"
#include "logger/measurement_export.h"
#include "logger/part_file.h"
#include "port/write_error.h"

namespace exports {
namespace {

// The end of the export of `request`, its series named by its number.
ExportOutcome Outcome(const ExportRequest& request, const archive::Archive& archive,
                      ExportStatus status, const std::filesystem::path& path = {}) {
  ExportOutcome outcome = UnknownSeries(request.series, archive.Location());
  outcome.status = status;
  if (request.from) outcome.subject.from = IsoTime(*request.from);
  if (request.to) outcome.subject.to = IsoTime(*request.to);
  outcome.path = path;
  return outcome;
}

ExportOutcome CannotWrite(ExportOutcome outcome, std::error_code error) {
  outcome.status = ExportStatus::cannot_write;
  outcome.detail = port::WriteErrorText(error);
  return outcome;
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
// `written` is the outcome it ends with when all goes well, its file the
// one `part` puts in place.
template <typename Writer>
ExportOutcome WriteFile(const archive::Archive& archive, const archive::SeriesInfo& series,
                        const archive::TimeRange& range, logger::DisplayMode mode,
                        logger::PartFile& part, ExportOutcome written) {
  written.path = part.FinalPath();  // a link's target
  Writer writer(mode);
  errno = 0;
  if (!writer.Open(part.TemporaryPath().string())) return CannotWrite(written, WriteError(errno));
  try {
    written.records = WriteRecords(archive, series.id, series.masks, range, writer);
  } catch (const WriteStopped& stopped) {
    return CannotWrite(written, WriteError(stopped.error));
  }
  errno = 0;
  if (!writer.Close()) return CannotWrite(written, WriteError(errno));
  if (written.records == 0) {
    written.status = ExportStatus::no_records;
    return written;
  }
  if (!part.Commit()) return CannotWrite(written, part.Error());
  written.paths.push_back(written.path);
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
  if (!series) return Outcome(request, archive, ExportStatus::unknown);
  const ExportOutcome written = Outcome(request, archive, ExportStatus::written,
                                        ExportPath(request.output, series->key, request.format));
  const std::optional<archive::TimeRange> range = CountsShownBetween(request.from, request.to);
  if (!range) return Outcome(request, archive, ExportStatus::no_records, written.path);
  const auto target = ExportTarget(written.path, archive.Location());
  if (const auto* refused = std::get_if<std::error_code>(&target))
    return CannotWrite(written, *refused);
  logger::PartFile part(std::get<std::filesystem::path>(target));
  if (!part.Created()) return CannotWrite(written, part.Error());
  return request.format == ExportFormat::csv
             ? WriteFile<CsvExport>(archive, *series, *range, request.mode, part, written)
             : WriteFile<logger::TMeasurementExport>(archive, *series, *range, request.mode, part,
                                                     written);
}

}  // namespace exports
