#include "formats/archive_stream.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "archive/stored_values.h"
#include "exports/series_channels.h"
#include "exports/shown_time.h"
#include "formats/merged_stream.h"
#include "logger/clock.h"
#include "logger/utc_time.h"

namespace formats {
namespace {

// Records a series gives at a time: a read of the archive is one query per
// chunk, and a chunk is all an export holds of a series.
constexpr std::size_t kChunk = 4096;

// The cells of every word of a quantity, made once: an export meets the
// same words again and again.
class CellTables {
 public:
  explicit CellTables(logger::DisplayMode mode) : mode_(mode) {}
  const std::vector<Cell>& Of(int quantity) {
    std::vector<Cell>& table = tables_[static_cast<std::size_t>(quantity - 1)];
    if (table.empty()) {
      table.reserve(65536);
      for (std::uint32_t word = 0; word <= 0xFFFF; ++word)
        table.push_back(CellOf(quantity, static_cast<std::uint16_t>(word), mode_));
    }
    return table;
  }

 private:
  logger::DisplayMode mode_;
  std::array<std::vector<Cell>, 9> tables_;
};

// One series, read a chunk at a time by place, from the first place of the
// span to its last, its cells placed among its logger's channels. A clock
// set back gives records between them of times outside the span: those are
// passed over.
class SeriesStream final : public RecordStream {
 public:
  struct Column {
    std::size_t position;  // among the logger's channels
    const std::vector<Cell>* cells;
  };

  SeriesStream(const archive::Archive& archive, archive::SeriesId series,
               const archive::TimeRange& range, std::size_t logger, const RecordTimes& times,
               std::vector<Column> columns, std::size_t logger_channels, std::size_t of_logger)
      : archive_(archive),
        series_(series),
        range_(range),
        places_(archive.PlacesWithin(series, range)),
        times_of_(times),
        columns_(std::move(columns)),
        cells_(logger_channels) {
    record_.logger = logger;
    record_.series = of_logger;
    record_.cells = cells_;
  }

  const StreamRecord* Next() override {
    if (at_ == times_.size()) Fill();
    if (at_ == times_.size()) return nullptr;
    const std::size_t width = columns_.size();
    const std::uint16_t* words = words_.data() + at_ * width;
    const std::size_t given = sizes_[at_];
    for (std::size_t i = 0; i < width; ++i)
      cells_[columns_[i].position] = i < given ? (*columns_[i].cells)[words[i]] : Cell{};
    record_.count = times_[at_];
    record_.place = record_places_[at_];
    record_.utc = times_of_.UtcOf(record_.count);
    record_.version = times_of_.VersionAt(record_.utc);
    ++at_;
    return &record_;
  }

 private:
  // The next chunk: until one holds a record of the span or the places end.
  void Fill() {
    times_.clear();
    words_.clear();
    sizes_.clear();
    record_places_.clear();
    at_ = 0;
    const std::size_t width = columns_.size();
    while (times_.empty() && places_ && places_->first <= places_->last) {
      const std::uint64_t wanted =
          std::min<std::uint64_t>(kChunk, places_->last - places_->first + 1);
      std::uint64_t visited = 0;
      const std::uint64_t next = archive_.ForEachRecordFrom(
          series_, places_->first, wanted, [&](const archive::RecordView& record) {
            ++visited;
            if (!Within(record.time)) return;
            times_.push_back(record.time);
            record_places_.push_back(places_->first + visited - 1);
            const std::size_t given = std::min(record.words.size(), width);
            words_.insert(words_.end(), record.words.begin(), record.words.begin() + given);
            words_.resize(words_.size() + width - given);
            sizes_.push_back(static_cast<std::uint8_t>(given));
          });
      if (visited < wanted)
        places_.reset();
      else
        places_->first = next;
    }
  }

  bool Within(std::uint32_t time) const {
    return (!range_.from || time >= *range_.from) && (!range_.to || time <= *range_.to);
  }

  const archive::Archive& archive_;
  archive::SeriesId series_;
  archive::TimeRange range_;
  std::optional<archive::PlaceSpan> places_;  // those still to read
  const RecordTimes& times_of_;               // of its logger: each record's offset and version
  std::vector<Column> columns_;
  std::vector<Cell> cells_;
  StreamRecord record_;
  std::vector<std::uint32_t> times_;  // of the chunk
  std::vector<std::uint16_t> words_;  // of the chunk, columns_.size() a record
  std::vector<std::uint8_t> sizes_;   // words each record of the chunk gave
  std::vector<std::uint64_t> record_places_;  // of the chunk
  std::size_t at_ = 0;
};

// The merge owns the streams; the streams' cells and times live as long as
// it. A UTC bound of the span is kept record by record: the counts read
// cover every offset a record may take.
class SourceStream final : public RecordStream {
 public:
  SourceStream(std::shared_ptr<CellTables> tables, std::vector<std::unique_ptr<RecordTimes>> times,
               std::vector<std::unique_ptr<RecordStream>> streams, const ExportSelection& span)
      : tables_(std::move(tables)),
        times_(std::move(times)),
        merged_(std::move(streams)),
        from_(span.from.utc),
        to_(span.to.utc) {}
  const StreamRecord* Next() override {
    const StreamRecord* record = merged_.Next();
    while (record != nullptr && ((from_ && record->utc < *from_) || (to_ && record->utc > *to_)))
      record = merged_.Next();
    return record;
  }

 private:
  std::shared_ptr<CellTables> tables_;
  std::vector<std::unique_ptr<RecordTimes>> times_;
  MergedStream merged_;
  std::optional<std::int64_t> from_, to_;
};

archive::ChannelMasks Union(const std::vector<archive::SeriesInfo>& series) {
  archive::ChannelMasks masks{};
  for (const archive::SeriesInfo& one : series)
    for (std::size_t q = 0; q < masks.size(); ++q) masks[q] |= one.masks[q];
  return masks;
}

ChannelMetadata ChannelOf(const exports::Channel& channel, logger::DisplayMode mode) {
  ChannelMetadata metadata;
  metadata.head = exports::ChannelHead(channel, mode);
  metadata.unit = std::string(logger::FindQuantityRule(channel.quantity, mode)->unit);
  metadata.quantity = channel.quantity;
  metadata.number = channel.number;
  return metadata;
}

// The versions of the station file as the logger's channels take them;
// one of the selection's station alone where none is known.
std::vector<LoggerVersion> VersionsOf(const std::vector<ChannelMetadata>& channels,
                                      const std::vector<StationKeys>& keys,
                                      const StationMetadata& station) {
  if (keys.empty()) return {{station, std::vector<ChannelPlace>(channels.size())}};
  std::vector<LoggerVersion> versions;
  for (const StationKeys& one : keys) {
    LoggerVersion& version = versions.emplace_back();
    version.station = one.station;
    for (const ChannelMetadata& channel : channels)
      version.places.push_back(PlaceOf(channel.quantity, channel.number, one));
  }
  return versions;
}

// The source of the export, its cells from `tables` (of the selection's
// mode), which sources may share.
std::optional<ExportSource> OpenSource(const archive::Archive& archive,
                                       const ExportSelection& selection,
                                       std::shared_ptr<CellTables> tables) {
  ExportSource source;
  source.metadata.station = selection.station;
  source.metadata.mode = selection.mode;
  source.metadata.of_station = selection.of_station;
  std::vector<std::unique_ptr<RecordTimes>> times;
  std::vector<std::unique_ptr<RecordStream>> streams;
  for (const LoggerSource& logger : selection.loggers) {
    std::vector<archive::SeriesInfo> series = archive.FindSeries(logger.logger);
    if (logger.only_series)
      std::erase_if(series,
                    [&](const archive::SeriesInfo& one) { return one.id != *logger.only_series; });
    if (series.empty()) continue;
    const std::size_t index = source.metadata.loggers.size();
    LoggerMetadata& metadata = source.metadata.loggers.emplace_back();
    metadata.logger = logger.logger;
    const std::vector<exports::Channel> channels = exports::Channels(Union(series));
    for (const exports::Channel& channel : channels)
      metadata.channels.push_back(ChannelOf(channel, selection.mode));
    metadata.versions = VersionsOf(metadata.channels, logger.versions, selection.station);
    const RecordTimes& of_logger = *times.emplace_back(
        std::make_unique<RecordTimes>(logger.offsets, StartTimes(logger.versions)));
    const std::optional<archive::TimeRange> range =
        CountRange(selection.from, selection.to, of_logger);
    if (!range) continue;
    for (std::size_t s = 0; s < series.size(); ++s) {
      const archive::SeriesInfo& one = series[s];
      std::vector<SeriesStream::Column> columns;
      for (const exports::Channel& channel : exports::Channels(one.masks)) {
        const auto at = std::find(channels.begin(), channels.end(), channel);
        columns.push_back(
            {static_cast<std::size_t>(at - channels.begin()), &tables->Of(channel.quantity)});
      }
      streams.push_back(std::make_unique<SeriesStream>(archive, one.id, *range, index, of_logger,
                                                       std::move(columns), channels.size(), s));
    }
  }
  if (source.metadata.loggers.empty()) return std::nullopt;
  source.records = std::make_unique<SourceStream>(std::move(tables), std::move(times),
                                                  std::move(streams), selection);
  return source;
}

}  // namespace

std::optional<archive::TimeRange> CountRange(const TimeBound& from, const TimeBound& to,
                                             const RecordTimes& times) {
  // A UTC bound is the count the logger's clock showed then: the earliest
  // by the smallest offset, the latest by the largest.
  const std::optional<logger::CountSpan> first =
      logger::CountsOfUtcSpan(from.utc, std::nullopt, times.LeastOffset());
  const std::optional<logger::CountSpan> last =
      logger::CountsOfUtcSpan(std::nullopt, to.utc, times.MostOffset());
  if (!first || !last || first->first > last->last) return std::nullopt;
  archive::TimeRange range{first->first, last->last};
  if (from.shown) {
    range.from = exports::FirstCountShownFrom(*from.shown);
    if (!range.from) return std::nullopt;
  }
  if (to.shown) {
    range.to = exports::LastCountShownUpTo(*to.shown);
    if (!range.to) return std::nullopt;
  }
  if (*range.from > *range.to) return std::nullopt;
  return range;
}

std::optional<ExportSource> OpenExportSource(const archive::Archive& archive,
                                             const ExportSelection& selection) {
  return OpenSource(archive, selection, std::make_shared<CellTables>(selection.mode));
}

ExportFlags CheckExport(const archive::Archive& archive, const ExportSelection& selection) {
  ExportFlags flags;
  // A logger at a time, so that the checks hold one logger's records; the
  // cells of every word made once for all of them.
  const auto tables = std::make_shared<CellTables>(selection.mode);
  for (const LoggerSource& logger : selection.loggers) {
    ExportSelection alone = selection;
    alone.loggers = {logger};
    std::optional<ExportSource> source = OpenSource(archive, alone, tables);
    if (!source) continue;  // left out of the export too
    const std::vector<quality::ManualSpan> manual =
        ManualSpans(archive.FlagsInForce({.logger = logger.logger}));
    flags.push_back(CheckLogger(source->metadata, 0, *source->records, manual));
  }
  return flags;
}

std::optional<TimeBound> TimeBoundOf(std::string_view text) {
  if (const auto utc = logger::ParseUtcTime(text)) return TimeBound{utc, std::nullopt};
  if (const auto shown = exports::ParseIsoTime(text)) return TimeBound{std::nullopt, shown};
  return std::nullopt;
}

}  // namespace formats
