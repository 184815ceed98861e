// The checks of each value on its own and of its time: error codes, the
// plausible range, saturation, frozen soil and the time order.
#pragma once

#include <span>

#include "quality/channel_series.h"
#include "quality/check_parameters.h"
#include "quality/quality_flag.h"

namespace quality {

// error_code, and time_not_increasing where a sample's time is not after
// the times of all earlier samples; for a channel of any quantity.
void FlagErrorsAndTimes(const ChannelSeries& channel, std::span<Flags> flags);
// range_low, range_high for moisture and soil temperature; other
// quantities have no range.
void FlagRange(const ChannelSeries& channel, const CheckParameters& parameters,
               std::span<Flags> flags);
// saturated: moisture above the channel's saturation (which it must have).
void FlagSaturated(const ChannelSeries& channel, std::span<Flags> flags);
// frozen: moisture whose time has a value of `temperature` (a soil
// temperature channel at its depth) below the limit.
void FlagFrozen(const ChannelSeries& moisture, const ChannelSeries& temperature,
                const CheckParameters& parameters, std::span<Flags> flags);

}  // namespace quality
