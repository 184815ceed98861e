// Every quality check over the channels of a logger's records: what a face
// of the records (an export, the web page) calls to flag each value. Pure:
// the records are read and the flags written by the caller.
#pragma once

#include <span>
#include <vector>

#include "quality/channel_series.h"
#include "quality/check_parameters.h"

namespace quality {

// Per channel, in the order given. Which checks run over a channel:
// error_code, time_not_increasing always; range for moisture and soil
// temperature; saturated for moisture with a saturation; frozen for
// moisture with a soil temperature channel at the same depth; spike,
// break_down, break_up, constant_low and plateau for moisture.
// And `manual` on the values that an operator's flag of `manual` covers.
// Every check that can run over a channel of `quantity`: those that
// CheckChannels runs where the channel has what they need (a saturation,
// soil temperature beside it).
Flags ChecksOf(Quantity quantity);

std::vector<ChannelFlags> CheckChannels(std::span<const ChannelSeries> channels,
                                        std::span<const ManualSpan> manual = {},
                                        const CheckParameters& parameters = kCheckParameters);

}  // namespace quality
