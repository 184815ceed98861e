// The simulated device's logger side.
#pragma once

namespace sim {

struct SimLogger {};

}  // namespace sim
