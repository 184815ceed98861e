// The simulated device's probe side.
#pragma once

namespace sim {

struct SimProbe {};

}  // namespace sim
