#include "quality/series_checks.h"

#include <algorithm>

#include "quality/moisture_trace.h"
#include "quality/shape_checks.h"
#include "quality/value_checks.h"

namespace quality {

namespace {

constexpr Flags kShapeChecks = BitOf(Flag::spike) | BitOf(Flag::break_down) |
                               BitOf(Flag::break_up) | BitOf(Flag::constant_low) |
                               BitOf(Flag::plateau);

// After the error codes and the time order, which the shape leaves out.
void CheckShape(const ChannelSeries& channel, const CheckParameters& parameters, ChannelFlags& out) {
  const MoistureTrace trace(channel, out.flags, parameters.stretch_gap_ms);
  FlagSpikes(trace, parameters, out.flags);
  FlagBreaks(trace, parameters, out.flags);
  FlagConstantLow(trace, parameters, out.flags);
  FlagPlateaus(trace, parameters, out.flags);
  out.checked |= kShapeChecks;
}

void CheckFrozen(const ChannelSeries& moisture, std::span<const ChannelSeries> channels,
                 const CheckParameters& parameters, ChannelFlags& out) {
  if (!moisture.depth) return;
  for (const ChannelSeries& other : channels) {
    if (other.quantity != Quantity::temperature || other.depth != moisture.depth) continue;
    FlagFrozen(moisture, other, parameters, out.flags);
    out.checked |= BitOf(Flag::frozen);
  }
}

ChannelFlags CheckChannel(const ChannelSeries& channel, std::span<const ChannelSeries> channels,
                          const CheckParameters& parameters) {
  ChannelFlags out{.flags = std::vector<Flags>(channel.samples.size()),
                   .checked = BitOf(Flag::error_code) | BitOf(Flag::time_not_increasing)};
  FlagErrorsAndTimes(channel, out.flags);
  if (channel.quantity == Quantity::other) return out;
  FlagRange(channel, parameters, out.flags);
  out.checked |= BitOf(Flag::range_low) | BitOf(Flag::range_high);
  if (channel.quantity != Quantity::moisture) return out;
  if (channel.saturation) {
    FlagSaturated(channel, out.flags);
    out.checked |= BitOf(Flag::saturated);
  }
  CheckFrozen(channel, channels, parameters, out);
  CheckShape(channel, parameters, out);
  return out;
}

bool Names(const ManualSpan& span, const std::string& head) {
  return span.heads.empty() || std::find(span.heads.begin(), span.heads.end(), head) != span.heads.end();
}

// Every value of the channel, an error code's too, that a span covers.
void FlagManual(const ChannelSeries& channel, std::span<const ManualSpan> manual, ChannelFlags& out) {
  out.checked |= BitOf(Flag::manual);
  for (const ManualSpan& span : manual) {
    if (!Names(span, channel.head)) continue;
    const std::int64_t from_ms = span.from_utc * 1000;
    const std::int64_t to_ms = span.to_utc * 1000;
    for (std::size_t i = 0; i < channel.samples.size(); ++i) {
      const std::int64_t at = channel.samples[i].utc_ms;
      if (at >= from_ms && at <= to_ms) out.flags[i] |= BitOf(Flag::manual);
    }
  }
}

}  // namespace

Flags ChecksOf(Quantity quantity) {
  const Flags always = BitOf(Flag::error_code) | BitOf(Flag::time_not_increasing) | BitOf(Flag::manual);
  const Flags range = BitOf(Flag::range_low) | BitOf(Flag::range_high);
  switch (quantity) {
    case Quantity::moisture:
      return always | range | BitOf(Flag::saturated) | BitOf(Flag::frozen) | kShapeChecks;
    case Quantity::temperature: return always | range;
    case Quantity::other: return always;
  }
  return always;
}

std::vector<ChannelFlags> CheckChannels(std::span<const ChannelSeries> channels,
                                        std::span<const ManualSpan> manual,
                                        const CheckParameters& parameters) {
  std::vector<ChannelFlags> flags;
  flags.reserve(channels.size());
  for (const ChannelSeries& channel : channels) {
    flags.push_back(CheckChannel(channel, channels, parameters));
    FlagManual(channel, manual, flags.back());
  }
  return flags;
}

}  // namespace quality
