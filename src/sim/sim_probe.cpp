#include "sim/sim_device.h"

namespace sim {

void RegisterProbeCommands(SimDevice&) {}

}  // namespace sim
