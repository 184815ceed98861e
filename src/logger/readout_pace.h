// How fast a readout goes and how long it still needs, as the window's
// label beside the gauge and the command line's progress line show it:
// "12.3 blocks/s, 4 min 10 s left".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace logger {

// From the blocks read so far, the blocks the series is expected to take
// (its BlockCount) and the time since the readout began on the monotonic
// clock. "" while nothing is known yet (no block read, no time passed);
// the rate alone once the expected blocks are read, since the readout goes
// on to the end mark.
std::string ReadoutPaceText(std::size_t blocks_done, std::size_t blocks_expected,
                            std::int64_t elapsed_us);

}  // namespace logger
