// The simulated device's bootloader side.
#pragma once

namespace sim {

struct SimBootloader {};

}  // namespace sim
