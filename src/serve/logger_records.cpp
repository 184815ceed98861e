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
  Reading Decode(std::int64_t time, std::span<const std::uint16_t> words) {
    Reading reading{time, std::vector<std::optional<double>>(union_size_),
                    std::vector<std::string>(union_size_)};
    for (std::size_t i = 0; i < words_.size() && i < words.size(); ++i) {
      const WordValues::Shown& shown = words_[i]->Of(words[i]);
      reading.values[column_[i]] = shown.value;
      reading.errors[column_[i]] = shown.error;
    }
    return reading;
  }

 private:
  std::vector<std::size_t> column_;           // of each own channel in the union
  std::vector<WordValues::Quantity*> words_;  // of each own channel's quantity
  std::size_t union_size_;
};

// The records of the bucket being picked, as the archive gave them: a
// reading is made only for those picked. Each bucket is put over the last.
class HeldRecords {
 public:
  explicit HeldRecords(std::size_t width) : width_(width) {}
  // At `index` of the bucket: 0 begins the next one.
  void Put(std::size_t index, std::int64_t time, std::span<const std::uint16_t> words) {
    if (index >= times_.size()) {
      times_.resize(2 * index + 16);
      sizes_.resize(times_.size());
      words_.resize(times_.size() * width_);
    }
    times_[index] = time;
    const std::size_t given = std::min(words.size(), width_);
    std::copy_n(words.begin(), given, words_.begin() + static_cast<std::ptrdiff_t>(index * width_));
    sizes_[index] = given;
  }
  std::int64_t Time(std::size_t index) const { return times_[index]; }
  std::span<const std::uint16_t> Words(std::size_t index) const {
    return {words_.data() + index * width_, sizes_[index]};
  }

 private:
  std::size_t width_;
  std::vector<std::int64_t> times_;
  std::vector<std::uint16_t> words_;
  std::vector<std::size_t> sizes_;
};

bool Holds(const RecordsQuery& span, std::int64_t utc) {
  return (!span.from || utc >= *span.from) && (!span.to || utc <= *span.to);
}

// How many records of a series within `range` have their own UTC time in
// the span. Of one offset `range` is the span exactly and the database
// counts them. Of several, the counts every offset puts in the span are
// counted so; those at the ends, which some offsets put outside, are read.
std::uint64_t CountInSpan(const archive::Archive& archive, archive::SeriesId series,
                          const archive::TimeRange& range, const formats::RecordTimes& times,
                          const RecordsQuery& span) {
  if (times.LeastOffset() == times.MostOffset()) return archive.CountRecords(series, range);
  std::uint64_t count = 0;
  const auto checked = [&](std::uint32_t from, std::uint32_t to) {
    archive.ForEachRecord(series, {from, to}, [&](const archive::RecordView& record) {
      count += Holds(span, times.UtcOf(record.time)) ? 1 : 0;
    });
  };
  const auto first = logger::CountsOfUtcSpan(span.from, std::nullopt, times.MostOffset());
  const auto last = logger::CountsOfUtcSpan(std::nullopt, span.to, times.LeastOffset());
  if (!first || !last || first->first > last->last) {
    checked(*range.from, *range.to);
    return count;
  }
  count += archive.CountRecords(series, {first->first, last->last});
  if (first->first > *range.from) checked(*range.from, first->first - 1);
  if (last->last < *range.to) checked(last->last + 1, *range.to);
  return count;
}

// One series' readings of `range` whose own UTC time lies in the span:
// every record, or when `thinned` the bucket picks, in the order the
// archive gives them. The error codes of every record are counted into
// `counts`.
std::vector<Reading> SeriesReadings(const archive::Archive& archive,
                                    const archive::SeriesInfo& series,
                                    const archive::TimeRange& range,
                                    const formats::RecordTimes& times, const RecordsQuery& span,
                                    SeriesDecoder& decoder, const BucketGrid* thinned,
                                    LoggerRecords& counts) {
  std::vector<Reading> part;
  if (thinned == nullptr) {
    archive.ForEachRecord(series.id, range, [&](const archive::RecordView& record) {
      const std::int64_t time = times.UtcOf(record.time);
      if (!Holds(span, time)) return;
      decoder.CountErrors(record.words, counts);
      part.push_back(decoder.Decode(time, record.words));
    });
    return part;
  }
  HeldRecords held(decoder.Channels());
  BucketIndexPicker picker(*thinned, decoder.Channels(), [&](std::span<const std::size_t> picked) {
    for (const std::size_t index : picked)
      part.push_back(decoder.Decode(held.Time(index), held.Words(index)));
  });
  archive.ForEachRecord(series.id, range, [&](const archive::RecordView& record) {
    const std::int64_t time = times.UtcOf(record.time);
    if (!Holds(span, time)) return;
    decoder.CountErrors(record.words, counts);
    const std::size_t index = picker.Add(
        time,
        [&](std::size_t i) {
          return i < record.words.size() ? decoder.ValueOf(i, record.words[i]) : nullptr;
        },
        [&](std::size_t i) {
          return i < record.words.size() && decoder.IsError(i, record.words[i]);
        });
    held.Put(index, time, record.words);
  });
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

// The readings of the span into `records`, whose heads name `channels`,
// and the counts of their error codes.
void ReadSpan(const archive::Archive& archive, const std::vector<archive::SeriesInfo>& series,
              const std::vector<exports::Channel>& channels, const formats::RecordTimes& times,
              const RecordsQuery& query, LoggerRecords& records) {
  records.channel_error_records.assign(channels.size(), 0);
  // The counts of the span by every offset a record may take; each
  // record's own UTC time is checked against the span as it is read.
  const std::optional<archive::TimeRange> range =
      formats::CountRange({query.from, std::nullopt}, {query.to, std::nullopt}, times);
  if (!range) return;

  // The span's ends: as asked, else the logger's first and last record.
  std::uint64_t held = 0;
  std::uint32_t first = *range->to;
  std::uint32_t last = *range->from;
  // A span of the whole clock holds every record: the series say how many.
  const bool whole = *range->from == 0 && *range->to == logger::kLargestCount;
  for (const archive::SeriesInfo& one : series) {
    const std::uint64_t count =
        whole ? one.records : CountInSpan(archive, one.id, *range, times, query);
    held += count;
    if (count == 0) continue;
    first = std::min(first, std::max(one.key.first_time, *range->from));
    last = std::max(last, std::min(one.last_time.value_or(0), *range->to));
  }
  if (held == 0) return;
  const bool thinned = held > static_cast<std::uint64_t>(query.points);
  const BucketGrid grid{query.from.value_or(times.UtcOf(first)),
                        query.to.value_or(times.UtcOf(last)), query.points};

  std::vector<std::vector<Reading>> parts;
  WordValues words;
  for (const archive::SeriesInfo& one : series) {
    SeriesDecoder decoder(one, channels, words);
    parts.push_back(SeriesReadings(archive, one, *range, times, query, decoder,
                                   thinned ? &grid : nullptr, records));
  }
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
                           query);
}

LoggerRecords ReadSeriesRecords(const archive::Archive& archive,
                                const std::vector<archive::SeriesInfo>& series,
                                const LoggerStation& station, const formats::RecordTimes& times,
                                const RecordsQuery& query) {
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
  ReadSpan(archive, series, channels, times, query, records);
  const auto flags = series.empty() ? std::vector<archive::OperatorFlag>()
                                    : archive.FlagsInForce({.logger = series.front().key.logger});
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
  json += "],\"operator_flags\":" + FlagsJson(records.operator_flags) + ",\"error_records\":";
  append(records.error_records);
  return json +=
         ",\"channel_error_records\":" + nlohmann::json(records.channel_error_records).dump() + "}";
}

}  // namespace serve
