// The measurement file that a readout of simulated series must give,
// computed from the series' records alone: the formats as printf writes
// them in the C locale, the conversions in single precision step by step.
#pragma once

#include <string>
#include <vector>

#include "logger/measurement_export.h"
#include "sim/sim_flash.h"

namespace testing_support {

// The head line from `head_masks`, then one row per record of `series`, in
// the order given (each with its own channel layout). A record with fewer
// values than its layout (one cut at a sector end) gives a shorter row.
std::string ExpectedMeasurementFile(const logger::TChannelMasks& head_masks,
                                    const std::vector<const sim::SimSeries*>& series,
                                    logger::DisplayMode mode);

// The file's bytes ("" when it does not exist).
std::string FileContents(const std::string& path);

}  // namespace testing_support
