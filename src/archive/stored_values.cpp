#include "archive/stored_values.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

namespace archive {

std::size_t ChannelCount(const ChannelMasks& masks) {
  return std::accumulate(
      masks.begin(), masks.end(), std::size_t{0},
      [](std::size_t sum, std::uint8_t mask) { return sum + std::popcount(mask); });
}

ChannelMasks MasksOf(std::span<const std::uint8_t> stored) {
  ChannelMasks masks{};
  std::copy_n(stored.begin(), std::min(stored.size(), masks.size()), masks.begin());
  return masks;
}

std::int64_t Milliseconds(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

std::vector<ChannelRow> ChannelRows(const LoggerChannels& logger) {
  std::vector<ChannelRow> rows(std::max(logger.depths.size(), logger.sensors.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].channel = static_cast<std::int64_t>(i) + 1;
    if (i < logger.depths.size() && logger.depths[i] && !std::isnan(*logger.depths[i]))
      rows[i].depth = logger.depths[i];
    if (i < logger.sensors.size() && !logger.sensors[i].empty()) rows[i].sensor = logger.sensors[i];
  }
  return rows;
}

void AddChannelRow(LoggerChannels& logger, const ChannelRow& row) {
  if (row.channel < 1) return;
  const auto k = static_cast<std::size_t>(row.channel - 1);
  if (row.depth && !std::isnan(*row.depth)) {
    if (logger.depths.size() <= k) logger.depths.resize(k + 1);
    logger.depths[k] = row.depth;
  }
  if (row.sensor) {
    if (logger.sensors.size() <= k) logger.sensors.resize(k + 1);
    logger.sensors[k] = *row.sensor;
  }
}

std::optional<std::uint64_t> FirstPlace(std::size_t records, const Position& reached) {
  if (records > reached.records) return std::nullopt;
  return reached.records - records;
}

std::chrono::system_clock::time_point TimePoint(std::int64_t milliseconds) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::milliseconds(milliseconds)));
}

std::string FlagChannelsText(const std::vector<std::string>& channels) {
  std::string text;
  for (const std::string& channel : channels) {
    if (!text.empty()) text += ',';
    text += channel;
  }
  return text;
}

std::vector<std::string> FlagChannelsOf(std::string_view stored) {
  std::vector<std::string> channels;
  while (!stored.empty()) {
    const std::size_t comma = std::min(stored.find(','), stored.size());
    channels.emplace_back(stored.substr(0, comma));
    stored.remove_prefix(std::min(comma + 1, stored.size()));
  }
  return channels;
}

}  // namespace archive
