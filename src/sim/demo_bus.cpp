#include "sim/demo_bus.h"

namespace sim {

void PopulateDemoBus(SimBus& bus) {
  bus.AddDevice(17, "A0000011");
  SimDevice& logger = bus.AddDevice(254, "T12345FE");
  // Two recorded series: an older one of three sectors (29 to 31) from
  // 2006-01-01, and the newest, of all five quantities, over sectors 0 and 1.
  logger.flash.Record(FiveQuantitySeries(29, 5000, 189388800));
  logger.flash.Record(FiveQuantitySeries(0));
}

}  // namespace sim
