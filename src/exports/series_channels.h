// The channels a series records, from its masks, in the order of the
// record's value words and of the measurement file's columns: quantity 1
// to 9, within a quantity channel 1 to 8.
#pragma once

#include <string>
#include <vector>

#include "archive/archive.h"
#include "logger/measurement_quantity.h"

namespace exports {

struct Channel {
  int quantity = 1;  // 1 to 9
  int number = 1;    // 1 to 8: bit number - 1 of the quantity's mask
  bool operator==(const Channel&) const = default;
};

std::vector<Channel> Channels(const archive::ChannelMasks& masks);

// The measurement file's column head: "M1", "E1", "AUX_T2", "6C1".
std::string ChannelHead(const Channel& channel, logger::DisplayMode mode);
std::vector<std::string> ChannelHeads(const archive::ChannelMasks& masks, logger::DisplayMode mode);

}  // namespace exports
