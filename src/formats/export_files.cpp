#include "formats/export_files.h"

#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <variant>

#include "exports/export_target.h"
#include "formats/csv_table.h"
#include "formats/data_package.h"
#include "formats/ismn_files.h"
#include "formats/name_part.h"
#include "formats/network_metadata.h"
#include "formats/text_file.h"
#include "logger/part_file.h"
#include "port/write_error.h"
#include "quality/series_checks.h"

namespace formats {
namespace {

namespace fs = std::filesystem;
using exports::ExportOutcome;
using exports::ExportStatus;

ExportOutcome Outcome(ExportStatus status, const fs::path& path = {}, std::string detail = {}) {
  ExportOutcome outcome;
  outcome.status = status;
  outcome.path = path;
  outcome.detail = std::move(detail);
  return outcome;
}

ExportOutcome CannotWrite(const fs::path& path, std::string why) {
  return Outcome(ExportStatus::cannot_write, path, std::move(why));
}

// The working file of `path`, where an export may write: a regular file or
// a new name, never a device nor the archive being read; nullptr with
// `why` when it may not be written or cannot be created.
std::unique_ptr<logger::PartFile> PartFileFor(const fs::path& path, const FilesRequest& request,
                                              std::string& why) {
  const auto target = exports::ExportTarget(path, request.archive_location);
  if (const auto* refused = std::get_if<std::error_code>(&target)) {
    why = port::WriteErrorText(*refused);
    return nullptr;
  }
  auto part = std::make_unique<logger::PartFile>(std::get<fs::path>(target));
  if (part->Created()) return part;
  why = port::WriteErrorText(part->Error());
  return nullptr;
}

bool IsFolder(const fs::path& path) {
  std::error_code ignored;  // what is not a folder is taken as a file's name
  return fs::is_directory(path, ignored);
}

// `output` itself, or the export's name in it when it is a folder.
fs::path FilePath(const ExportMetadata& metadata, const FilesRequest& request) {
  if (!IsFolder(request.output)) return request.output;
  return request.output / ExportName(metadata, request.format);
}

// Puts every written file in place, in the order given.
ExportOutcome CommitAll(std::vector<std::unique_ptr<logger::PartFile>>& parts,
                        std::uint64_t records) {
  ExportOutcome written = Outcome(ExportStatus::written);
  for (const auto& part : parts) {
    if (!part->Commit()) return CannotWrite(part->FinalPath(), port::WriteErrorText(part->Error()));
    written.paths.push_back(part->FinalPath());
  }
  written.records = records;
  return written;
}

// The export's title: of the station, and of its one logger; of their
// records, or of their means.
std::string ExportTitle(const ExportMetadata& metadata, const LoggerMetadata* logger,
                        std::optional<MeanPeriod> mean) {
  std::string title = !mean                       ? "Soil measurements of "
                      : *mean == MeanPeriod::hour ? "Hourly means of the soil measurements of "
                                                  : "Daily means of the soil measurements of ";
  if (metadata.of_station) title += "station " + metadata.station.name;
  if (metadata.of_station && logger != nullptr) title += ", ";
  if (logger != nullptr) title += "logger " + logger->logger;
  return title;
}

// The data package beside the CSV file `csv`, put in place with it.
std::optional<ExportOutcome> WriteDataPackage(
    const ExportMetadata& metadata, const CsvTable& table, const fs::path& csv,
    const FilesRequest& request, std::vector<std::unique_ptr<logger::PartFile>>& parts) {
  const fs::path path = DataPackagePath(csv);
  std::string why;
  const auto& part = parts.emplace_back(PartFileFor(path, request, why));
  if (!part) return CannotWrite(path, why);
  TextFile file(part->TemporaryPath(), request.room);
  const LoggerMetadata* logger = metadata.of_station ? nullptr : &metadata.loggers.front();
  file.Buffer() += DataPackageJson(
      metadata, request.mean ? table.MeansColumns() : table.Columns(),
      {csv.filename().string(), ExportTitle(metadata, logger, request.mean), request.created});
  file.Written();
  if (!file.Close()) return CannotWrite(path, file.Error());
  return std::nullopt;
}

ExportOutcome WriteCsv(const ExportMetadata& metadata, RecordStream& records,
                       const FilesRequest& request) {
  const fs::path path = FilePath(metadata, request);
  std::vector<std::unique_ptr<logger::PartFile>> parts;
  std::string why;
  const auto& part = parts.emplace_back(PartFileFor(path, request, why));
  if (!part) return CannotWrite(path, why);
  TextFile file(part->TemporaryPath(), request.room);
  const CsvTable table(metadata);
  std::uint64_t rows = 0;
  if (request.mean) {
    file.Buffer() += table.MeansHeaderRow();
    MeanStream means(records, metadata, *request.mean, &request.flags);
    while (const PeriodMean* mean = means.Next()) {
      table.AppendMeanRow(*mean, file.Buffer());
      file.Written();
    }
    rows = means.Records();
  } else {
    file.Buffer() += table.HeaderRow();
    RecordFlags flags(&request.flags, metadata.loggers.size());
    while (const StreamRecord* record = records.Next()) {
      table.AppendRow(*record, flags.Take(*record), file.Buffer());
      file.Written();
      ++rows;
    }
  }
  if (!file.Close()) return CannotWrite(path, file.Error());
  if (rows == 0) return Outcome(ExportStatus::no_records);
  // Beside the file the CSV lands in (a link's target), named after it.
  const fs::path csv = parts.front()->FinalPath();
  if (auto failed = WriteDataPackage(metadata, table, csv, request, parts)) return *failed;
  return CommitAll(parts, rows);
}

ExportOutcome WriteNetcdf(const ExportMetadata& metadata, RecordStream& records,
                          const FilesRequest& request) {
  const std::size_t loggers = metadata.loggers.size();
  const bool one_file = loggers == 1 || request.stack_loggers;
  if (!one_file && !IsFolder(request.output))
    return Outcome(ExportStatus::needs_folder, request.output);
  // The files, each with its loggers.
  std::vector<std::vector<std::size_t>> of_file;
  if (one_file) {
    of_file.emplace_back();
    for (std::size_t l = 0; l < loggers; ++l) of_file.back().push_back(l);
  } else {
    for (std::size_t l = 0; l < loggers; ++l) of_file.push_back({l});
  }
  const std::unique_lock library = LockNetcdfLibrary();
  std::vector<std::unique_ptr<logger::PartFile>> parts;
  std::vector<std::unique_ptr<NetcdfFile>> files;
  std::vector<std::size_t> file_of(loggers, 0);
  for (std::size_t f = 0; f < of_file.size(); ++f) {
    const std::size_t first = of_file[f].front();
    const fs::path path =
        one_file ? FilePath(metadata, request)
                 : request.output / (SafeNamePart(metadata.station.name) + "_" +
                                     SafeNamePart(metadata.loggers[first].logger) + ".nc");
    std::string why;
    auto& part = parts.emplace_back(PartFileFor(path, request, why));
    if (!part) return CannotWrite(path, why);
    NetcdfAttributes attributes = request.netcdf;
    if (attributes.title.empty()) attributes.title = metadata.station.network.title;
    if (attributes.title.empty())
      attributes.title = ExportTitle(
          metadata, one_file && loggers > 1 ? nullptr : &metadata.loggers[first], request.mean);
    attributes.created = request.created;
    const TimeAxis* axis = request.time_axes.empty() || of_file[f].size() > 1
                               ? nullptr
                               : &request.time_axes[first];
    files.push_back(std::make_unique<NetcdfFile>(part->TemporaryPath(), metadata, of_file[f],
                                                 attributes, request.room, axis, request.mean,
                                                 &request.flags));
    for (const std::size_t l : of_file[f]) file_of[l] = f;
  }
  std::vector<std::uint64_t> counts(files.size(), 0);
  std::uint64_t total = 0;
  if (request.mean) {
    MeanStream means(records, metadata, *request.mean, &request.flags);
    TimesInStep in_step(loggers);
    while (const PeriodMean* mean = means.Next()) {
      if (request.stack_loggers && !in_step.Take(mean->logger, mean->start)) throw NotInStep{};
      files[file_of[mean->logger]]->AddMean(*mean);
      ++counts[file_of[mean->logger]];
    }
    if (request.stack_loggers && !in_step.Complete()) throw NotInStep{};
    total = means.Records();
  } else {
    while (const StreamRecord* record = records.Next()) {
      files[file_of[record->logger]]->Add(*record);
      ++counts[file_of[record->logger]];
      ++total;
    }
  }
  std::vector<std::unique_ptr<logger::PartFile>> written;
  for (std::size_t f = 0; f < files.size(); ++f) {
    if (!files[f]->Close()) return CannotWrite(parts[f]->FinalPath(), files[f]->Error());
    // A logger without a record in the span gets no file.
    if (counts[f] > 0) written.push_back(std::move(parts[f]));
  }
  if (total == 0) return Outcome(ExportStatus::no_records);
  return CommitAll(written, total);
}

// The folders of `folder` that do not exist yet, innermost first.
std::vector<fs::path> MissingFolders(fs::path folder) {
  std::vector<fs::path> missing;
  for (; !folder.empty() && !IsFolder(folder); folder = folder.parent_path()) {
    missing.push_back(folder);
    if (folder == folder.parent_path()) break;
  }
  return missing;
}

// The ISMN files, each opened at its first record: a channel has one per
// place its records' versions give it.
class IsmnWriter {
 public:
  IsmnWriter(const ExportMetadata& metadata, const FilesRequest& request)
      : metadata_(metadata),
        request_(request),
        network_(request.network.empty() ? NetworkName(metadata.station.network) : request.network),
        folder_(request.output / SafeNamePart(network_) / SafeNamePart(metadata.station.name)),
        made_(MissingFolders(folder_)),
        missing_(metadata),
        of_logger_(metadata.loggers.size()),
        flags_(&request.flags, metadata.loggers.size()) {
    for (const IsmnChannel& channel : IsmnChannels(metadata)) {
      of_logger_[channel.logger].push_back(channels_.size());
      std::vector<std::optional<IsmnPlace>>& places = places_.emplace_back();
      for (std::size_t v = 0; v < metadata.loggers[channel.logger].versions.size(); ++v)
        places.push_back(IsmnPlaceOf(metadata, channel, v));
      file_of_.emplace_back(places.size());
      // The checks that must all have run over a value for it to be good.
      checks_.push_back(quality::ChecksOf(channel.variable == "sm" ? quality::Quantity::moisture
                                                                   : quality::Quantity::temperature));
      channels_.push_back(channel);
    }
  }
  ~IsmnWriter() {
    // An export that wrote nothing leaves no folder of its own behind.
    if (committed_) return;
    files_.clear();  // their part files go first
    for (const fs::path& folder : made_) {
      std::error_code ignored;  // a folder that holds other files stays
      fs::remove(folder, ignored);
    }
  }

  // False when a file cannot be made: Finish tells why.
  bool Add(const StreamRecord& record) {
    const std::span<const quality::Flags> flags = flags_.Take(record);
    for (const std::size_t c : of_logger_[record.logger]) {
      const Cell& cell = record.cells[channels_[c].channel];
      if (cell.kind == CellKind::absent) continue;
      const std::optional<IsmnPlace>& place = places_[c][record.version];
      if (!place) {
        missing_.Note(channels_[c], record.version);
        continue;
      }
      std::optional<std::size_t>& at = file_of_[c][record.version];
      if (!at && !(at = FileOf(c, *place))) return false;
      Open& open = files_[*at];
      if (!open.first) open.first = record.utc;
      open.last = record.utc;
      const std::size_t channel = channels_[c].channel;
      AppendIsmnLine(record.utc, cell, *place, flags[channel],
                     (flags_.Checked(record, channel) & checks_[c]) == checks_[c],
                     open.file->Buffer());
      open.file->Written();
    }
    return true;
  }

  ExportOutcome Finish(std::uint64_t records) {
    if (failed_) return *failed_;
    if (missing_.Any()) {
      std::string names;
      for (const std::string& name : missing_.Names()) names += (names.empty() ? "" : ", ") + name;
      return Outcome(ExportStatus::missing_metadata, {}, names);
    }
    std::vector<std::unique_ptr<logger::PartFile>> written;
    std::set<std::string> names;
    const std::vector<std::size_t> replicates = Replicates();
    for (std::size_t f = 0; f < files_.size(); ++f) {
      Open& open = files_[f];
      const std::string name = IsmnFileName(network_, metadata_.station.name, open.place,
                                            replicates[f], *open.first, *open.last);
      // Named first, so that a failure names the file it would have been.
      open.part->Rename(name);
      if (!open.file->Close()) return CannotWrite(open.part->FinalPath(), open.file->Error());
      // Left for a channel whose station's position changed within a day.
      if (!names.insert(name).second)
        return CannotWrite(open.part->FinalPath(),
                           "a channel's files of two station positions would share it");
      written.push_back(std::move(open.part));
    }
    if (written.empty()) return Outcome(ExportStatus::no_records);
    committed_ = true;
    return CommitAll(written, records);
  }

 private:
  struct Open {
    std::size_t channel;
    IsmnPlace place;
    std::unique_ptr<logger::PartFile> part;
    std::unique_ptr<TextFile> file;
    std::optional<std::int64_t> first, last;
  };

  // Each file's number among the replicates of its place (channels of the
  // same quantity, depth and sensor name), 1, 2, ... in the channels' order;
  // 0 for a channel alone at its place.
  std::vector<std::size_t> Replicates() const {
    const auto same = [](const IsmnPlace& a, const IsmnPlace& b) {
      return a.variable == b.variable && a.depth == b.depth && a.sensor == b.sensor;
    };
    std::vector<std::size_t> numbers(files_.size(), 0);
    for (std::size_t f = 0; f < files_.size(); ++f) {
      std::set<std::size_t> channels;  // of the same place, by their order
      for (const Open& other : files_)
        if (same(other.place, files_[f].place)) channels.insert(other.channel);
      if (channels.size() > 1)
        numbers[f] = static_cast<std::size_t>(
            std::distance(channels.begin(), channels.find(files_[f].channel)) + 1);
    }
    return numbers;
  }

  // The file of the channel's records at `place`: one of an earlier
  // version of the same place, or a new one.
  std::optional<std::size_t> FileOf(std::size_t channel, const IsmnPlace& place) {
    for (std::size_t f = 0; f < files_.size(); ++f)
      if (files_[f].channel == channel && files_[f].place == place) return f;
    std::error_code made;
    fs::create_directories(folder_, made);
    if (made) {
      failed_ = CannotWrite(folder_, port::WriteErrorText(made));
      return std::nullopt;
    }
    // Named in full once its first and last records are known; until then
    // a failure names the folder it could not be made in.
    const fs::path provisional = folder_ / (place.variable + ".stm");
    std::string why;
    auto part = PartFileFor(provisional, request_, why);
    if (!part) {
      failed_ = CannotWrite(folder_, why);
      return std::nullopt;
    }
    auto file = std::make_unique<TextFile>(part->TemporaryPath(), request_.room);
    file->Buffer() += IsmnHeader(network_, metadata_.station.name, place);
    files_.push_back({channel, place, std::move(part), std::move(file), {}, {}});
    return files_.size() - 1;
  }

  const ExportMetadata& metadata_;
  const FilesRequest& request_;
  std::string network_;
  fs::path folder_;
  std::vector<fs::path> made_;  // the folders the export makes
  bool committed_ = false;
  std::optional<ExportOutcome> failed_;
  IsmnMissing missing_;
  std::vector<IsmnChannel> channels_;
  std::vector<quality::Flags> checks_;  // per channel: the checks its good values passed
  std::vector<std::vector<std::size_t>> of_logger_;  // its channels, per logger
  RecordFlags flags_;
  // Per channel, per version of its logger: its place, and its file.
  std::vector<std::vector<std::optional<IsmnPlace>>> places_;
  std::vector<std::vector<std::optional<std::size_t>>> file_of_;
  std::vector<Open> files_;
};

ExportOutcome WriteIsmn(const ExportMetadata& metadata, RecordStream& records,
                        const FilesRequest& request) {
  IsmnWriter writer(metadata, request);
  std::uint64_t total = 0;
  while (const StreamRecord* record = records.Next()) {
    ++total;
    if (!writer.Add(*record)) break;
  }
  return writer.Finish(total);
}

}  // namespace

std::string ExportName(const ExportMetadata& metadata, FileFormat format) {
  const std::string& name = metadata.of_station || metadata.loggers.empty()
                                ? metadata.station.name
                                : metadata.loggers.front().logger;
  return SafeNamePart(name) + (format == FileFormat::netcdf ? ".nc" : ".csv");
}

ExportOutcome WriteExportFiles(const ExportMetadata& metadata, RecordStream& records,
                               const FilesRequest& request) {
  ExportOutcome outcome = Outcome(ExportStatus::cannot_write);
  switch (request.format) {
    case FileFormat::csv: outcome = WriteCsv(metadata, records, request); break;
    case FileFormat::netcdf: outcome = WriteNetcdf(metadata, records, request); break;
    case FileFormat::ismn:
      outcome = request.mean ? CannotWrite(request.output, "ISMN takes the records, not means")
                             : WriteIsmn(metadata, records, request);
      break;
  }
  // What the written end names: its one file, or the folder of several
  // (a CSV file's too, where its data package lies).
  if (outcome.status == ExportStatus::written)
    outcome.path = outcome.paths.size() == 1  ? outcome.paths.front()
                   : IsFolder(request.output) ? request.output
                                              : outcome.paths.front().parent_path();
  return outcome;
}

}  // namespace formats
