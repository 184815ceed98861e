#include "exports/series_channels.h"

namespace exports {

std::vector<Channel> Channels(const archive::ChannelMasks& masks) {
  std::vector<Channel> channels;
  for (int q = 1; q <= static_cast<int>(masks.size()); ++q)
    for (int b = 0; b < 8; ++b)
      if (masks[static_cast<std::size_t>(q - 1)] >> b & 1) channels.push_back({q, b + 1});
  return channels;
}

std::string ChannelHead(const Channel& channel, logger::DisplayMode mode) {
  return std::string(logger::FindQuantityRule(channel.quantity, mode)->head) +
         std::to_string(channel.number);
}

std::vector<std::string> ChannelHeads(const archive::ChannelMasks& masks,
                                      logger::DisplayMode mode) {
  std::vector<std::string> heads;
  for (const Channel& channel : Channels(masks)) heads.push_back(ChannelHead(channel, mode));
  return heads;
}

}  // namespace exports
