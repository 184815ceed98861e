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
// depth and the sensor where the station file gives them (a NaN depth and
// an empty sensor name are none).
struct ChannelRow {
  std::int64_t channel = 1;
  std::optional<double> depth;
  std::optional<std::string> sensor;
};
std::vector<ChannelRow> ChannelRows(const LoggerChannels& logger);
// Adds a row read back, in channel order, to the logger's depths and
// sensors at the row's channel: a channel without a depth or a sensor
// before it keeps its place. A NaN depth (kept by an older program) is none.
void AddChannelRow(LoggerChannels& logger, const ChannelRow& row);
// The place of a batch's first record (archive.h); none when the batch
// has more records than the position counts.
std::optional<std::uint64_t> FirstPlace(std::size_t records, const Position& reached);
std::chrono::system_clock::time_point TimePoint(std::int64_t milliseconds);
// A flag's channels as stored: the heads joined by ',', empty for every
// channel; and back.
std::string FlagChannelsText(const std::vector<std::string>& channels);
std::vector<std::string> FlagChannelsOf(std::string_view stored);


}  // namespace archive
