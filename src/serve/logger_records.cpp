#include "serve/logger_records.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <span>

#include "exports/series_channels.h"
#include "formats/archive_stream.h"
#include "formats/record_versions.h"
#include "logger/clock.h"
#include "logger/measurement_export.h"
#include "serve/record_flags.h"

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
// the 65536, so a quantity's table is a small index from word to the words
// learnt (256 KiB, in the cache) rather than 65536 values.
class WordValues {
 public:
  struct Shown {
    std::optional<double> value;
    std::string error;  // the code, where the word is one
  };

  class Quantity {
   public:
    explicit Quantity(int quantity) : quantity_(quantity), slots_(std::size_t{1} << 16, 0) {}
    // Valid until the next call.
    const Shown& Of(std::uint16_t word) {
      std::uint32_t slot = slots_[word];
      if (slot == 0) slot = Learn(word);
      return learnt_[slot - 1];
    }

   private:
    std::uint32_t Learn(std::uint16_t word) {
      std::string text = logger::ValueText(quantity_, word, kMode);
      double value = 0;
      if (logger::IsErrorCode(quantity_, word, kMode))
        learnt_.push_back({std::nullopt, std::move(text)});
      else if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc())
        learnt_.push_back({value, ""});
      else
        learnt_.push_back({});
      return slots_[word] = static_cast<std::uint32_t>(learnt_.size());
    }

    int quantity_;
    std::vector<std::uint32_t> slots_;  // of each word: its place in `learnt_` + 1, 0 not yet
    std::vector<Shown> learnt_;
  };

  Quantity& Of(int quantity) {
    std::optional<Quantity>& table = quantities_[static_cast<std::size_t>(quantity - 1)];
    if (!table) table.emplace(quantity);
    return *table;
  }

 private:
  std::array<std::optional<Quantity>, 9> quantities_;
};

// The words of one series as readings of the union's channels.
class SeriesDecoder {
 public:
  SeriesDecoder(const archive::SeriesInfo& series, const std::vector<exports::Channel>& all,
                WordValues& words)
      : union_size_(all.size()) {
    for (const exports::Channel& channel : exports::Channels(series.masks)) {
      column_.push_back(
          static_cast<std::size_t>(std::find(all.begin(), all.end(), channel) - all.begin()));
      words_.push_back(&words.Of(channel.quantity));
    }
  }

  std::size_t Channels() const { return words_.size(); }
  // Of each of the series' own channels, its place in the union.
  const std::vector<std::size_t>& Columns() const { return column_; }

  // The value of the series' own channel `i` for `word`; null where none.
  // Valid until the next call.
  const double* ValueOf(std::size_t i, std::uint16_t word) {
    const std::optional<double>& value = words_[i]->Of(word).value;
    return value ? &*value : nullptr;
  }
  bool IsError(std::size_t i, std::uint16_t word) { return !words_[i]->Of(word).error.empty(); }

  // Adds the record's error codes to the counts of the span.
  void CountErrors(std::span<const std::uint16_t> words, LoggerRecords& counts) {
    bool any = false;
    for (std::size_t i = 0; i < words_.size() && i < words.size(); ++i) {
      if (!IsError(i, words[i])) continue;
      ++counts.channel_error_records[column_[i]];
      any = true;
    }
    counts.error_records += any ? 1 : 0;
  }

  // A channel of the union that this series lacks, or that the record
  // does not give, stays empty.
  // With the flags of row `row` of the series' own channels.
  Reading Decode(std::int64_t time, std::span<const std::uint16_t> words, const SeriesFlags& flags,
                 std::size_t row) {
    Reading reading{time, std::vector<std::optional<double>>(union_size_),
                    std::vector<std::string>(union_size_),
                    std::vector<quality::Flags>(union_size_)};
    for (std::size_t i = 0; i < words_.size() && i < words.size(); ++i) {
      const WordValues::Shown& shown = words_[i]->Of(words[i]);
      reading.values[column_[i]] = shown.value;
      reading.errors[column_[i]] = shown.error;
    }
    for (std::size_t i = 0; i < words_.size() && i < flags.size(); ++i)
      reading.flags[column_[i]] = flags[i][row];
    return reading;
  }

 private:
  std::vector<std::size_t> column_;           // of each own channel in the union
  std::vector<WordValues::Quantity*> words_;  // of each own channel's quantity
  std::size_t union_size_;
};

// The words of records as the archive gave them, each at its index: a
// reading is made only for those shown.
class HeldWords {
 public:
  explicit HeldWords(std::size_t width) : width_(width) {}
  void Reserve(std::size_t count) {
    sizes_.resize(count);
    words_.resize(count * width_);
  }
  void Put(std::size_t index, std::span<const std::uint16_t> words) {
    if (index >= sizes_.size()) Reserve(2 * index + 16);
    const std::size_t given = std::min(words.size(), width_);
    std::copy_n(words.begin(), given, words_.begin() + static_cast<std::ptrdiff_t>(index * width_));
    sizes_[index] = given;
  }
  std::span<const std::uint16_t> Of(std::size_t index) const {
    return {words_.data() + index * width_, sizes_[index]};
  }

 private:
  std::size_t width_;
  std::vector<std::uint16_t> words_;
  std::vector<std::size_t> sizes_;
};

bool Holds(const RecordsQuery& span, std::int64_t utc) {
  return (!span.from || utc >= *span.from) && (!span.to || utc <= *span.to);
}

// One series' records of the span and the checks' margin, as the archive
// gave them, with their values as the checks take them.
struct HeldSeries {
  explicit HeldSeries(std::size_t width) : words(width) {}
  HeldWords words;
  CheckedSeries checked;
  std::size_t rows = 0;
  std::uint64_t in_span = 0;  // of them, those whose UTC time is in the span
};

// The records of `range` whose own UTC time lies in the span or its
// margin `checked`; the error codes of those in the span are counted into
// `counts`.
HeldSeries ReadSeries(const archive::Archive& archive, const archive::SeriesInfo& series,
                      const archive::TimeRange& range, const formats::RecordTimes& times,
                      const RecordsQuery& span, const RecordsQuery& checked,
                      SeriesDecoder& decoder,
                      LoggerRecords& counts) {
  HeldSeries held(decoder.Channels());
  held.checked.columns = decoder.Columns();
  held.checked.samples.resize(decoder.Channels());
  // A range of the whole clock holds every record: the series says how
  // many, and no vector grows by copies while they are read.
  if (*range.from == 0 && *range.to == logger::kLargestCount) {
    held.words.Reserve(series.records);
    held.checked.times.reserve(series.records);
    for (std::vector<quality::Sample>& samples : held.checked.samples)
      samples.reserve(series.records);
  }
  archive.ForEachRecord(series.id, range, [&](const archive::RecordView& record) {
    const std::int64_t time = times.UtcOf(record.time);
    if (!Holds(checked, time)) return;
    held.words.Put(held.rows++, record.words);
    held.checked.times.push_back(time);
    for (std::size_t i = 0; i < decoder.Channels(); ++i) {
      const double* value = i < record.words.size() ? decoder.ValueOf(i, record.words[i]) : nullptr;
      held.checked.samples[i].push_back(
          {time * 1000, value ? std::optional<double>(*value) : std::nullopt});
    }
    if (!Holds(span, time)) return;
    ++held.in_span;
    decoder.CountErrors(record.words, counts);
  });
  return held;
}

// One series' readings of the span: every record, or when `thinned` the
// bucket picks, in the order the archive gave them, each with its flags.
std::vector<Reading> SeriesReadings(const HeldSeries& held, const CheckedSeries& checked,
                                    const SeriesFlags& flags, const RecordsQuery& span,
                                    SeriesDecoder& decoder, const BucketGrid* thinned) {
  const auto reading = [&](std::size_t row) {
    return decoder.Decode(checked.times[row], held.words.Of(row), flags, row);
  };
  std::vector<Reading> part;
  if (thinned == nullptr) {
    for (std::size_t row = 0; row < held.rows; ++row)
      if (Holds(span, checked.times[row])) part.push_back(reading(row));
    return part;
  }
  std::vector<std::size_t> rows_of_bucket;  // of each index in the bucket: its row
  BucketIndexPicker picker(*thinned, decoder.Channels(), [&](std::span<const std::size_t> picked) {
    for (const std::size_t index : picked) part.push_back(reading(rows_of_bucket[index]));
  });
  for (std::size_t row = 0; row < held.rows; ++row) {
    const std::int64_t time = checked.times[row];
    if (!Holds(span, time)) continue;
    const std::span<const std::uint16_t> words = held.words.Of(row);
    // The values as the checks took them: read in order, not looked up.
    const auto value = [&](std::size_t i) -> const std::optional<double>& {
      return checked.samples[i][row].value;
    };
    const std::size_t index = picker.Add(
        time, [&](std::size_t i) { return value(i) ? &*value(i) : nullptr; },
        [&](std::size_t i) {
          return !value(i) && i < words.size() && decoder.IsError(i, words[i]);
        },
        [&](std::size_t i) { return HasCheckFlag(flags[i][row]); });
    if (index >= rows_of_bucket.size()) rows_of_bucket.resize(index + 1);
    rows_of_bucket[index] = row;
  }
  picker.Finish();
  return part;
}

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

// The span widened by the checks' margin at each end it has.
RecordsQuery CheckedSpan(const RecordsQuery& query) {
  RecordsQuery checked = query;
  if (checked.from) *checked.from -= kCheckMargin;
  if (checked.to) *checked.to += kCheckMargin;
  return checked;
}

// The readings of the span into `records`, whose heads name `channels`,
// with the flags of the checks and of the operator's flags `in_force`, and
// the counts of their error codes.
void ReadSpan(const archive::Archive& archive, const std::vector<archive::SeriesInfo>& series,
              const std::vector<exports::Channel>& channels,
              const std::vector<formats::ChannelMetadata>& metadata, const LoggerStation& station,
              const formats::RecordTimes& times, const RecordsQuery& query,
              const std::vector<archive::OperatorFlag>& in_force, LoggerRecords& records) {
  records.channel_error_records.assign(channels.size(), 0);
  // The counts of the span by every offset a record may take; each
  // record's own UTC time is checked against the span as it is read.
  const std::optional<archive::TimeRange> span =
      formats::CountRange({query.from, std::nullopt}, {query.to, std::nullopt}, times);
  const RecordsQuery checked = CheckedSpan(query);
  const std::optional<archive::TimeRange> range =
      formats::CountRange({checked.from, std::nullopt}, {checked.to, std::nullopt}, times);
  if (!span || !range) return;

  std::vector<HeldSeries> held;
  std::vector<SeriesDecoder> decoders;
  decoders.reserve(series.size());
  WordValues words;
  for (const archive::SeriesInfo& one : series) {
    decoders.emplace_back(one, channels, words);
    held.push_back(
        ReadSeries(archive, one, *range, times, query, checked, decoders.back(), records));
  }
  // The span's ends: as asked, else the logger's first and last record.
  std::uint64_t in_span = 0;
  std::uint32_t first = *span->to;
  std::uint32_t last = *span->from;
  for (std::size_t s = 0; s < series.size(); ++s) {
    in_span += held[s].in_span;
    if (held[s].in_span == 0) continue;
    first = std::min(first, std::max(series[s].key.first_time, *span->from));
    last = std::max(last, std::min(series[s].last_time.value_or(0), *span->to));
  }
  if (in_span == 0) return;
  std::vector<CheckedSeries> checked_series;
  for (HeldSeries& one : held) checked_series.push_back(std::move(one.checked));
  const std::vector<SeriesFlags> flags =
      FlagRecords(checked_series, metadata, station, times, in_force);

  const bool thinned = in_span > static_cast<std::uint64_t>(query.points);
  const BucketGrid grid{query.from.value_or(times.UtcOf(first)),
                        query.to.value_or(times.UtcOf(last)), query.points};
  std::vector<std::vector<Reading>> parts;
  for (std::size_t s = 0; s < series.size(); ++s)
    parts.push_back(SeriesReadings(held[s], checked_series[s], flags[s], query, decoders[s],
                                   thinned ? &grid : nullptr));
  if (parts.size() == 1) {
    records.readings = std::move(parts.front());
    return;
  }
  std::vector<Reading> merged = MergeByTime(std::move(parts));
  if (!thinned) {
    records.readings = std::move(merged);
    return;
  }
  // Series that overlap in time share buckets: pick again over their picks.
  BucketPicker picker(grid, channels.size(),
                      [&records](const Reading& reading) { records.readings.push_back(reading); });
  for (const Reading& reading : merged) picker.Add(reading);
  picker.Finish();
}

// The flags as the records API gives them, each field in its order.
std::string FlagsJson(const std::vector<archive::OperatorFlag>& flags) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const archive::OperatorFlag& flag : flags) {
    list.push_back({{"flag", flag.id},
                    {"channels", flag.channels},
                    {"from", flag.from_utc},
                    {"to", flag.to_utc},
                    {"reason", flag.reason},
                    {"made", std::chrono::duration_cast<std::chrono::seconds>(
                                 flag.made.time_since_epoch())
                                 .count()},
                    {"by", flag.by}});
  }
  // Text that is not UTF-8 shows U+FFFD, as the command line prints it.
  return list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::optional<LoggerRecords> ReadLoggerRecords(const archive::Archive& archive,
                                               std::string_view logger,
                                               const LoggerStation& station,
                                               const RecordsQuery& query) {
  const std::vector<archive::SeriesInfo> series = archive.FindSeries(logger);
  if (series.empty()) return std::nullopt;
  return ReadSeriesRecords(archive, series, station, RecordTimesOf(archive, logger, station),
                           query, archive.FlagsInForce({.logger = std::string(logger)}));
}

LoggerRecords ReadSeriesRecords(const archive::Archive& archive,
                                const std::vector<archive::SeriesInfo>& series,
                                const LoggerStation& station, const formats::RecordTimes& times,
                                const RecordsQuery& query,
                                const std::vector<archive::OperatorFlag>& flags) {
  const std::vector<exports::Channel> channels = UnionOfChannels(series);
  LoggerRecords records;
  std::vector<formats::ChannelMetadata> metadata;
  for (const exports::Channel& channel : channels) {
    const formats::ChannelMetadata& one = metadata.emplace_back(formats::ChannelMetadata{
        exports::ChannelHead(channel, kMode),
        std::string(logger::FindQuantityRule(channel.quantity, kMode)->unit), channel.quantity,
        channel.number});
    records.heads.push_back(one.head);
    records.units.push_back(one.unit);
  }
  ReadSpan(archive, series, channels, metadata, station, times, query, flags, records);
  for (const archive::OperatorFlag& flag : flags) {
    if (flag.to_utc >= query.from.value_or(flag.to_utc) &&
        flag.from_utc <= query.to.value_or(flag.from_utc))
      records.operator_flags.push_back(flag);
  }
  // The lines are named by the versions of the records shown; with none
  // shown, by their heads.
  const std::vector<Reading>& shown = records.readings;
  records.names = shown.empty()
                      ? records.heads
                      : LineNames(metadata, station, times, shown.front().time, shown.back().time);
  return records;
}

std::string RecordsJson(const LoggerRecords& records) {
  // Written directly: a tree of JSON values for 80,000 numbers costs more
  // than reading them from the archive.
  std::string json = "{\"heads\":" + nlohmann::json(records.heads).dump() +
                     ",\"units\":" + nlohmann::json(records.units).dump() +
                     ",\"names\":" + nlohmann::json(records.names).dump() + ",\"time\":[";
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
  json += "],\"flags\":[";
  for (std::size_t c = 0; c < records.heads.size(); ++c) {
    json += c > 0 ? ",[" : "[";
    list([&](const Reading& reading) { append(c < reading.flags.size() ? reading.flags[c] : 0); });
    json += ']';
  }
  json += "],\"operator_flags\":" + FlagsJson(records.operator_flags) + ",\"error_records\":";
  append(records.error_records);
  return json +=
         ",\"channel_error_records\":" + nlohmann::json(records.channel_error_records).dump() + "}";
}

}  // namespace serve
