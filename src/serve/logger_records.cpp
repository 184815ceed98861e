#include "serve/logger_records.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

#include "collect/series_channels.h"
#include "logger/measurement_export.h"

namespace serve {
namespace {

constexpr logger::DisplayMode kMode = logger::DisplayMode::moisture;

bool ChannelBefore(const collect::Channel& a, const collect::Channel& b) {
  return a.quantity != b.quantity ? a.quantity < b.quantity : a.number < b.number;
}

// The channels of every series, in channel order, each once.
std::vector<collect::Channel> UnionOfChannels(const std::vector<archive::SeriesInfo>& series) {
  std::vector<collect::Channel> channels;
  for (const archive::SeriesInfo& one : series) {
    for (const collect::Channel& channel : collect::Channels(one.masks))
      if (std::find(channels.begin(), channels.end(), channel) == channels.end())
        channels.push_back(channel);
  }
  std::sort(channels.begin(), channels.end(), ChannelBefore);
  return channels;
}

// Decodes the records of one series into readings of the union's channels.
class SeriesDecoder {
 public:
  SeriesDecoder(const archive::SeriesInfo& series, const std::vector<collect::Channel>& all,
                UtcOffset offset)
      : own_(collect::Channels(series.masks)), offset_(offset), size_(all.size()) {
    for (const collect::Channel& channel : own_)
      column_.push_back(
          static_cast<std::size_t>(std::find(all.begin(), all.end(), channel) - all.begin()));
  }

  // The reading of `record`, valid until the next call.
  const Reading& Decode(const archive::RecordView& record) {
    reading_.time = UtcOfCount(record.time, offset_);
    reading_.values.assign(size_, std::nullopt);
    reading_.errors.assign(size_, std::string());
    for (std::size_t i = 0; i < own_.size() && i < record.words.size(); ++i) {
      const int quantity = own_[i].quantity;
      const std::uint16_t word = record.words[i];
      // The value as the measurement file writes it, rounded as it rounds.
      std::string text = logger::ValueText(quantity, word, kMode);
      if (logger::IsErrorCode(quantity, word, kMode)) {
        reading_.errors[column_[i]] = std::move(text);
        continue;
      }
      double value = 0;
      const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (failed == std::errc()) reading_.values[column_[i]] = value;
    }
    return reading_;
  }

 private:
  std::vector<collect::Channel> own_;
  std::vector<std::size_t> column_;  // of each own channel in the union
  UtcOffset offset_;
  std::size_t size_;
  Reading reading_;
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
                                               std::string_view logger, UtcOffset offset,
                                               const RecordsQuery& query) {
  const std::vector<archive::SeriesInfo> series = archive.FindSeries(logger);
  if (series.empty()) return std::nullopt;
  const std::vector<collect::Channel> channels = UnionOfChannels(series);
  LoggerRecords records;
  for (const collect::Channel& channel : channels) {
    records.heads.push_back(collect::ChannelHead(channel, kMode));
    records.units.emplace_back(logger::FindQuantityRule(channel.quantity, kMode)->unit);
  }
  const auto range = CountsOfUtcSpan(query.from, query.to, offset);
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
  const BucketGrid grid{query.from.value_or(UtcOfCount(first, offset)),
                        query.to.value_or(UtcOfCount(last, offset)), query.points};

  std::vector<std::vector<Reading>> parts;
  for (const archive::SeriesInfo& one : series) {
    std::vector<Reading>& part = parts.emplace_back();
    const auto keep = [&part](const Reading& reading) { part.push_back(reading); };
    SeriesDecoder decoder(one, channels, offset);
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
  nlohmann::json time = nlohmann::json::array();
  nlohmann::json values = nlohmann::json::array();
  nlohmann::json errors = nlohmann::json::array();
  for (std::size_t c = 0; c < records.heads.size(); ++c) {
    values.push_back(nlohmann::json::array());
    errors.push_back(nlohmann::json::array());
  }
  for (const Reading& reading : records.readings) {
    time.push_back(reading.time);
    for (std::size_t c = 0; c < records.heads.size(); ++c) {
      const auto& value = reading.values[c];
      values[c].push_back(value ? nlohmann::json(*value) : nlohmann::json(nullptr));
      const std::string& code = reading.errors[c];
      errors[c].push_back(code.empty() ? nlohmann::json(nullptr) : nlohmann::json(code));
    }
  }
  return nlohmann::json{{"heads", records.heads},
                        {"units", records.units},
                        {"time", std::move(time)},
                        {"values", std::move(values)},
                        {"errors", std::move(errors)}}
      .dump();
}

}  // namespace serve
