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
  std::vector<ChannelRow> rows(std::max({logger.depths.size(), logger.sensors.size(),
                                         logger.serials.size(), logger.saturation.size()}));
  const auto number = [](const std::optional<double>& value) {
    return value && !std::isnan(*value) ? value : std::nullopt;
  };
  const auto text = [](const std::string& value) {
    return value.empty() ? std::nullopt : std::optional(value);
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ChannelRow& row = rows[i];
    row.channel = static_cast<std::int64_t>(i) + 1;
    if (i < logger.depths.size() && logger.depths[i] && !std::isnan(logger.depths[i]->from) &&
        !std::isnan(logger.depths[i]->to)) {
      row.depth = logger.depths[i]->from;
      row.depth_to = logger.depths[i]->to;
    }
    if (i < logger.sensors.size()) row.sensor = text(logger.sensors[i]);
    if (i < logger.serials.size()) row.serial = text(logger.serials[i]);
    if (i < logger.saturation.size()) row.saturation = number(logger.saturation[i]);
  }
  return rows;
}

namespace {

// Puts `value` at channel index k of `list`, the channels before it kept.
template <typename Item>
void PutAt(std::vector<Item>& list, std::size_t k, Item value) {
  if (list.size() <= k) list.resize(k + 1);
  list[k] = std::move(value);
}

}  // namespace

void AddChannelRow(LoggerChannels& logger, const ChannelRow& row) {
  if (row.channel < 1) return;
  const auto k = static_cast<std::size_t>(row.channel - 1);
  if (row.depth && !std::isnan(*row.depth)) {
    const double to = row.depth_to && !std::isnan(*row.depth_to) ? *row.depth_to : *row.depth;
    PutAt(logger.depths, k, std::optional(Depth{*row.depth, to}));
  }
  if (row.sensor) PutAt(logger.sensors, k, *row.sensor);
  if (row.serial) PutAt(logger.serials, k, *row.serial);
  if (row.saturation && !std::isnan(*row.saturation))
    PutAt(logger.saturation, k, std::optional(*row.saturation));
}

std::vector<NetworkRow> NetworkRows(const NetworkInfo& network) {
  std::vector<NetworkRow> rows;
  for (const NetworkText& text : kNetworkTexts)
    if (!(network.*text.field).empty())
      rows.push_back({std::string(text.key), 0, network.*text.field});
  for (std::size_t n = 0; n < network.keywords.size(); ++n)
    rows.push_back(
        {std::string(kNetworkKeywords), static_cast<std::int64_t>(n), network.keywords[n]});
  return rows;
}

void AddNetworkRow(NetworkInfo& network, const NetworkRow& row) {
  if (row.key == kNetworkKeywords) {
    network.keywords.push_back(row.value);
    return;
  }
  for (const NetworkText& text : kNetworkTexts)
    if (text.key == row.key) network.*text.field = row.value;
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
