#include "sim/sim_device.h"

namespace sim {

void RegisterLoggerCommands(SimDevice&) {}

}  // namespace sim
