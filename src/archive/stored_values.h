// Values every back end stores alike: a series' nine masks (9 bytes,
// quantity 1 first) and the sync log's times (Unix time in milliseconds).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"

namespace archive {

// The number of value words of each record of a series.
std::size_t ChannelCount(const ChannelMasks& masks);

// The masks from their stored bytes (missing ones are 0).
ChannelMasks MasksOf(std::span<const std::uint8_t> stored);

std::int64_t Milliseconds(std::chrono::system_clock::time_point time);
// A station's logger channels are stored one row per channel, from 1: the
// depth (its range's from and to), the sensor, the probe's serial number
// and the saturation where the station file gives them (a NaN number and an
// empty text are none).
struct ChannelRow {
  std::int64_t channel = 1;
  std::optional<double> depth;     // from
  std::optional<double> depth_to;  // none: as `depth` (kept so by an older program)
  std::optional<std::string> sensor;
  std::optional<std::string> serial{};
  std::optional<double> saturation{};
};
std::vector<ChannelRow> ChannelRows(const LoggerChannels& logger);
// Adds a row read back, in channel order, to the logger's channels at the
// row's channel: a channel without a value before it keeps its place. A
// NaN depth (kept by an older program) is none.
void AddChannelRow(LoggerChannels& logger, const ChannelRow& row);
// A network is stored one row per text given, under its station file key;
// the keywords one row each, in their order (n from 0).
struct NetworkRow {
  std::string key;
  std::int64_t n = 0;
  std::string value;
};
std::vector<NetworkRow> NetworkRows(const NetworkInfo& network);
// Adds a row read back, in the rows' order; a key this program does not
// know is left out.
void AddNetworkRow(NetworkInfo& network, const NetworkRow& row);
// The place of a batch's first record (archive.h); none when the batch
// has more records than the position counts.
std::optional<std::uint64_t> FirstPlace(std::size_t records, const Position& reached);
std::chrono::system_clock::time_point TimePoint(std::int64_t milliseconds);
// A flag's channels as stored: the heads joined by ',', empty for every
// channel; and back.
std::string FlagChannelsText(const std::vector<std::string>& channels);
std::vector<std::string> FlagChannelsOf(std::string_view stored);


}  // namespace archive
