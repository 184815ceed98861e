#include "sim/demo_bus.h"

namespace sim {

void PopulateDemoBus(SimBus& bus) {
  bus.AddDevice(17, "A0000011");
  bus.AddDevice(254, "T12345FE");
}

}  // namespace sim
