#include "sim/sim_device.h"

namespace sim {

void RegisterBootloaderCommands(SimDevice&) {}

}  // namespace sim
