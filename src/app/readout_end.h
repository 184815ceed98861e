// What the end of a readout adds to its box: why it stopped short, and the
// file by its full path.
#pragma once

#include <cstdint>
#include <string>

#include "logger/flash_readout.h"

namespace app {

// The cause of a readout's stop in the operator's words ("no answer from
// address 254", "the line is gone", "a short block: 120 of 512
// characters", "a bad character in the block"); "" for a readout that was
// not stopped by the line (done, cancelled, the file).
std::string ReadoutStopCause(const logger::TReadoutResult& result, int address, bool line_gone,
                             std::uint32_t last_read);

// `path` from the root, as the operator can find it again whatever the
// current folder becomes; as it is when it cannot be made so.
std::string FullPath(const std::string& path);

}  // namespace app
