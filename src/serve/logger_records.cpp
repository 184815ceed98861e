#include "serve/logger_records.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>

#include "exports/series_channels.h"
#include "logger/measurement_export.h"

namespace serve {
namespace {

constexpr logger::DisplayMode kMode = logger::DisplayMode::moisture;

bool ChannelBefore(const exports::Channel& a, const exports::Channel& b) {
  return a.quantity != b.quantity ? a.quantity < b.quantity : a.number < b.number;
}

// The channels of every series, in channel order, each once.
std::vector<exports::Channel> UnionOfChannels(const std::vector<archive::SeriesInfo>& series) {
  std::vector<exports::Channel> channels;
  for (const archive::SeriesInfo& one : series) {
    for (const exports::Channel& channel : exports::Channels(one.masks))
      if (std::find(channels.begin(), channels.end(), channel) == channels.end())
        channels.push_back(channel);
  }
  std::sort(channels.begin(), channels.end(), ChannelBefore);
  return channels;
}

// What each word of a quantity shows: the measurement file's value, parsed
// from its text so that it is rounded as the file rounds it, or its error
// code. Learnt word by word as records bring them: a series repeats few of
// the 65536.
class WordValues {
 public:
  struct Shown {
    std::optional<double> value;
    std::string error;  // the code, where the word is one
  };

  const Shown& Of(int quantity, std::uint16_t word) {
    auto& table = tables_[static_cast<std::size_t>(quantity - 1)];
    if (table.empty()) table.resize(std::size_t{1} << 16);
    std::optional<Shown>& shown = table[word];
    if (!shown) shown = Learn(quantity, word);
    return *shown;
  }

 private:
  static Shown Learn(int quantity, std::uint16_t word) {
    std::string text = logger::ValueText(quantity, word, kMode);
    if (logger::IsErrorCode(quantity, word, kMode)) return {std::nullopt, std::move(text)};
    double value = 0;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failed != std::errc()) return {};
    return {value, ""};
  }

  std::array<std::vector<std::optional<Shown>>, 9> tables_;
};

// Decodes the records of one series into readings of the union's channels.
class SeriesDecoder {
 public:
  SeriesDecoder(const archive::SeriesInfo& series, const std::vector<exports::Channel>& all,
                logger::UtcOffset offset, WordValues& words)
      : own_(exports::Channels(series.masks)), offset_(offset), words_(words) {
    for (const exports::Channel& channel : own_)
      column_.push_back(
          static_cast<std::size_t>(std::find(all.begin(), all.end(), channel) - all.begin()));
    // A channel of the union that this series lacks stays empty.
    for (Reading& buffer : buffers_) {
      buffer.values.assign(all.size(), std::nullopt);
      buffer.errors.assign(all.size(), std::string());
    }
  }

  // The reading of `record`, valid until the call after the next: the
  // bucket picker keeps the one before (two buffers, used in turn).
  const Reading& Decode(const archive::RecordView& record) {
    Reading& reading_ = buffers_[turn_ ^= 1];
    reading_.time = logger::UtcOfCount(record.time, offset_);
    for (std::size_t i = 0; i < own_.size(); ++i) {
      const std::size_t column = column_[i];
      if (i >= record.words.size()) {
        reading_.values[column].reset();
        reading_.errors[column].clear();
        continue;
      }
      const WordValues::Shown& shown = words_.Of(own_[i].quantity, record.words[i]);
      reading_.values[column] = shown.value;
      reading_.errors[column] = shown.error;
    }
    return reading_;
  }

 private:
  std::vector<exports::Channel> own_;
  std::vector<std::size_t> column_;  // of each own channel in the union
  logger::UtcOffset offset_;
  WordValues& words_;
  std::array<Reading, 2> buffers_;
  std::size_t turn_ = 0;
};

// Readings of several series, each in time order, into one, ties in the
// order of the series.
std::vector<Reading> MergeByTime(std::vector<std::vector<Reading>> parts) {
  std::vector<Reading> merged;
  for (std::vector<Reading>& part : parts) {
    const auto middle = static_cast<std::ptrdiff_t>(merged.size());
    merged.insert(merged.end(), std::make_move_iterator(part.begin()),
                  std::make_move_iterator(part.end()));
    std::inplace_merge(merged.begin(), merged.begin() + middle, merged.end(),
                       [](const Reading& a, const Reading& b) { return a.time < b.time; });
  }
  return merged;
}

}  // namespace

std::optional<LoggerRecords> ReadLoggerRecords(const archive::Archive& archive,
                                               std::string_view logger, logger::UtcOffset offset,
                                               const RecordsQuery& query) {
  const std::vector<archive::SeriesInfo> series = archive.FindSeries(logger);
  if (series.empty()) return std::nullopt;
  const std::vector<exports::Channel> channels = UnionOfChannels(series);
  LoggerRecords records;
  for (const exports::Channel& channel : channels) {
    records.heads.push_back(exports::ChannelHead(channel, kMode));
    records.units.emplace_back(logger::FindQuantityRule(channel.quantity, kMode)->unit);
  }
  const auto counts = logger::CountsOfUtcSpan(query.from, query.to, offset);
  const std::optional<archive::TimeRange> range =
      counts ? std::optional<archive::TimeRange>({counts->first, counts->last}) : std::nullopt;
  if (!range) return records;

  // The span's ends: as asked, else the logger's first and last record.
  std::uint64_t held = 0;
  std::uint32_t first = *range->to;
  std::uint32_t last = *range->from;
  for (const archive::SeriesInfo& one : series) {
    const std::uint64_t count = archive.CountRecords(one.id, *range);
    held += count;
    if (count == 0) continue;
    first = std::min(first, std::max(one.key.first_time, *range->from));
    last = std::max(last, std::min(one.last_time.value_or(0), *range->to));
  }
  if (held == 0) return records;
  const bool thinned = held > static_cast<std::uint64_t>(query.points);
  const BucketGrid grid{query.from.value_or(logger::UtcOfCount(first, offset)),
                        query.to.value_or(logger::UtcOfCount(last, offset)), query.points};

  std::vector<std::vector<Reading>> parts;
  WordValues words;
  for (const archive::SeriesInfo& one : series) {
    std::vector<Reading>& part = parts.emplace_back();
    const auto keep = [&part](const Reading& reading) { part.push_back(reading); };
    SeriesDecoder decoder(one, channels, offset, words);
    BucketPicker picker(grid, channels.size(), keep);
    archive.ForEachRecord(one.id, *range, [&](const archive::RecordView& record) {
      const Reading& reading = decoder.Decode(record);
      thinned ? picker.Add(reading) : keep(reading);
    });
    if (thinned) picker.Finish();
  }
  if (parts.size() == 1) {
    records.readings = std::move(parts.front());
    return records;
  }
  std::vector<Reading> merged = MergeByTime(std::move(parts));
  if (!thinned) {
    records.readings = std::move(merged);
    return records;
  }
  // Series that overlap in time share buckets: pick again over their picks.
  BucketPicker picker(grid, channels.size(),
                      [&records](const Reading& reading) { records.readings.push_back(reading); });
  for (const Reading& reading : merged) picker.Add(reading);
  picker.Finish();
  return records;
}

std::string RecordsJson(const LoggerRecords& records) {
  // Written directly: a tree of JSON values for 80,000 numbers costs more
  // than reading them from the archive.
  std::string json = "{\"heads\":" + nlohmann::json(records.heads).dump() +
                     ",\"units\":" + nlohmann::json(records.units).dump() + ",\"time\":[";
  char number[32];
  const auto append = [&json, &number](auto value) {
    const auto [end, failed] = std::to_chars(number, number + sizeof number, value);
    json.append(number, end);
  };
  const auto list = [&](const auto& item) {
    for (std::size_t i = 0; i < records.readings.size(); ++i) {
      if (i > 0) json += ',';
      item(records.readings[i]);
    }
  };
  list([&](const Reading& reading) { append(reading.time); });
  json += "],\"values\":[";
  for (std::size_t c = 0; c < records.heads.size(); ++c) {
    json += c > 0 ? ",[" : "[";
    list([&](const Reading& reading) {
      if (reading.values[c])
        append(*reading.values[c]);
      else
        json += "null";
    });
    json += ']';
  }
  json += "],\"errors\":[";
  for (std::size_t c = 0; c < records.heads.size(); ++c) {
    json += c > 0 ? ",[" : "[";
    list([&](const Reading& reading) {
      const std::string& code = reading.errors[c];
      json += code.empty() ? "null" : nlohmann::json(code).dump();
    });
    json += ']';
  }
  return json += "]}";
}

}  // namespace serve
