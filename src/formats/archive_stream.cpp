#include "formats/archive_stream.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "archive/stored_values.h"
#include "exports/series_channels.h"
#include "exports/shown_time.h"
#include "formats/merged_stream.h"
#include "logger/clock.h"

namespace formats {
namespace {

// Records a series gives at a time: a read of the archive is one query per
// chunk, and a chunk is all an export holds of a series.
constexpr std::size_t kChunk = 4096;
constexpr std::int64_t kLargest = logger::kLargestCount;

// Ends a chunk's walk of the records; the next chunk starts after it.
struct ChunkFull {};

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

// One series, read a chunk at a time, its cells placed among its logger's
// channels.
class SeriesStream final : public RecordStream {
 public:
  struct Column {
    std::size_t position;  // among the logger's channels
    const std::vector<Cell>* cells;
  };

  SeriesStream(const archive::Archive& archive, archive::SeriesId series,
               const archive::TimeRange& range, std::size_t logger, std::int64_t utc_offset_s,
               std::vector<Column> columns, std::size_t logger_channels)
      : archive_(archive),
        series_(series),
        range_(range),
        utc_offset_s_(utc_offset_s),
        columns_(std::move(columns)),
        cells_(logger_channels) {
    record_.logger = logger;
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
    record_.utc = UtcOfCount(record_.count, utc_offset_s_);
    ++at_;
    return &record_;
  }

 private:
  void Fill() {
    times_.clear();
    words_.clear();
    sizes_.clear();
    at_ = 0;
    if (done_) return;
    const std::size_t width = columns_.size();
    try {
      archive_.ForEachRecord(series_, range_, [&](const archive::RecordView& record) {
        times_.push_back(record.time);
        const std::size_t given = std::min(record.words.size(), width);
        words_.insert(words_.end(), record.words.begin(), record.words.begin() + given);
        words_.resize(words_.size() + width - given);
        sizes_.push_back(static_cast<std::uint8_t>(given));
        if (times_.size() == kChunk) throw ChunkFull{};
      });
      done_ = true;
    } catch (const ChunkFull&) {
      // Times are unique within a series, and come in time order, so the
      // next chunk starts after the last time taken.
      if (times_.back() == kLargest) {
        done_ = true;
      } else {
        range_.from = times_.back() + 1;
      }
    }
  }

  const archive::Archive& archive_;
  archive::SeriesId series_;
  archive::TimeRange range_;
  std::int64_t utc_offset_s_;
  std::vector<Column> columns_;
  std::vector<Cell> cells_;
  StreamRecord record_;
  bool done_ = false;
  std::vector<std::uint32_t> times_;  // of the chunk
  std::vector<std::uint16_t> words_;  // of the chunk, columns_.size() a record
  std::vector<std::uint8_t> sizes_;   // words each record of the chunk gave
  std::size_t at_ = 0;
};

// The merge owns the streams; the streams' cells live as long as it.
class SourceStream final : public RecordStream {
 public:
  SourceStream(std::unique_ptr<CellTables> tables,
               std::vector<std::unique_ptr<RecordStream>> streams)
      : tables_(std::move(tables)), merged_(std::move(streams)) {}
  const StreamRecord* Next() override { return merged_.Next(); }

 private:
  std::unique_ptr<CellTables> tables_;
  MergedStream merged_;
};

archive::ChannelMasks Union(const std::vector<archive::SeriesInfo>& series) {
  archive::ChannelMasks masks{};
  for (const archive::SeriesInfo& one : series)
    for (std::size_t q = 0; q < masks.size(); ++q) masks[q] |= one.masks[q];
  return masks;
}

// Probe channels are those of the heads M, E, T and S.
bool IsProbeQuantity(int quantity) { return quantity >= 1 && quantity <= 3; }

ChannelMetadata ChannelOf(const exports::Channel& channel, const LoggerSource& source,
                          logger::DisplayMode mode) {
  ChannelMetadata metadata;
  metadata.head = exports::ChannelHead(channel, mode);
  metadata.unit = std::string(logger::FindQuantityRule(channel.quantity, mode)->unit);
  metadata.quantity = channel.quantity;
  metadata.number = channel.number;
  const auto k = static_cast<std::size_t>(channel.number - 1);
  if (IsProbeQuantity(channel.quantity)) {
    if (k < source.depths.size()) metadata.depth = source.depths[k];
    if (k < source.sensors.size()) metadata.sensor = source.sensors[k];
  }
  return metadata;
}

}  // namespace

std::optional<archive::TimeRange> CountRange(const TimeBound& from, const TimeBound& to,
                                             std::int64_t utc_offset_s) {
  archive::TimeRange range;
  // A UTC bound is the count the logger's clock showed then.
  if (from.utc) {
    const std::int64_t count = *from.utc - UtcOfCount(0, utc_offset_s);
    if (count > kLargest) return std::nullopt;
    range.from = static_cast<std::uint32_t>(std::max<std::int64_t>(count, 0));
  } else if (from.shown) {
    range.from = exports::FirstCountShownFrom(*from.shown);
    if (!range.from) return std::nullopt;
  }
  if (to.utc) {
    const std::int64_t count = *to.utc - UtcOfCount(0, utc_offset_s);
    if (count < 0) return std::nullopt;
    range.to = static_cast<std::uint32_t>(std::min(count, kLargest));
  } else if (to.shown) {
    range.to = exports::LastCountShownUpTo(*to.shown);
    if (!range.to) return std::nullopt;
  }
  if (range.from && range.to && *range.from > *range.to) return std::nullopt;
  return range;
}

std::optional<ExportSource> OpenExportSource(const archive::Archive& archive,
                                             const ArchiveExportSpec& spec) {
  ExportSource source;
  source.metadata.station = spec.station;
  source.metadata.mode = spec.mode;
  source.metadata.of_station = spec.of_station;
  auto tables = std::make_unique<CellTables>(spec.mode);
  std::vector<std::unique_ptr<RecordStream>> streams;
  for (const LoggerSource& logger : spec.loggers) {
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
      metadata.channels.push_back(ChannelOf(channel, logger, spec.mode));
    const std::optional<archive::TimeRange> range =
        CountRange(spec.from, spec.to, logger.utc_offset_s);
    if (!range) continue;
    for (const archive::SeriesInfo& one : series) {
      std::vector<SeriesStream::Column> columns;
      for (const exports::Channel& channel : exports::Channels(one.masks)) {
        const auto at = std::find(channels.begin(), channels.end(), channel);
        columns.push_back(
            {static_cast<std::size_t>(at - channels.begin()), &tables->Of(channel.quantity)});
      }
      streams.push_back(std::make_unique<SeriesStream>(archive, one.id, *range, index,
                                                       logger.utc_offset_s, std::move(columns),
                                                       channels.size()));
    }
  }
  if (source.metadata.loggers.empty()) return std::nullopt;
  source.records = std::make_unique<SourceStream>(std::move(tables), std::move(streams));
  return source;
}

std::int64_t LoggerUtcOffset([[maybe_unused]] const archive::Archive& archive,
                             [[maybe_unused]] const std::string& logger) {
  const auto now = std::chrono::system_clock::now();
  return StandardUtcOffset(
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
}

std::int64_t StandardUtcOffset(std::int64_t at) {
  // Summer time adds to the standard offset, north and south alike, and
  // half a year away from any time one of the two is standard time.
  constexpr std::int64_t kHalfYear = 182 * 86400;
  std::int64_t standard = 0;
  bool first = true;
  for (const std::int64_t t : {at, at - kHalfYear, at + kHalfYear}) {
    const time_t moment = static_cast<time_t>(t);
    tm fields{};
    if (localtime_r(&moment, &fields) == nullptr) continue;
    if (first || fields.tm_gmtoff < standard) standard = fields.tm_gmtoff;
    first = false;
  }
  return standard;
}

}  // namespace formats
