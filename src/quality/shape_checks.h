// The checks of a moisture channel's shape: spike, break down, break up,
// constant low after a break down and saturated plateau (docs/quality.md).
// Each adds its flag to the samples of the trace's points it finds.
#pragma once

#include <span>

#include "quality/check_parameters.h"
#include "quality/moisture_trace.h"
#include "quality/quality_flag.h"

namespace quality {

void FlagSpikes(const MoistureTrace& trace, const CheckParameters& parameters,
                std::span<Flags> flags);
void FlagBreaks(const MoistureTrace& trace, const CheckParameters& parameters,
                std::span<Flags> flags);
// After FlagBreaks: it starts at the breaks down.
void FlagConstantLow(const MoistureTrace& trace, const CheckParameters& parameters,
                     std::span<Flags> flags);
void FlagPlateaus(const MoistureTrace& trace, const CheckParameters& parameters,
                  std::span<Flags> flags);

}  // namespace quality
