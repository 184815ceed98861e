#include "sim/demo_bus.h"

#include "logger/flash_block.h"

namespace sim {

void PopulateDemoBus(SimBus& bus) {
  bus.AddDevice(17, "A0000011");
  SimDevice& logger = bus.AddDevice(254, "T12345FE");
  // Two recorded series: an older one of three sectors (29 to 31) from
  // 2006-01-01, and the newest, of all five quantities, over sectors 0 and 1.
  const SimSeries older = FiveQuantitySeries(29, 5000, 189388800);
  const SimSeries newest = FiveQuantitySeries(0);
  logger.flash.Record(older);
  logger.flash.Record(newest);
  logger.logger.measurement_number =
      static_cast<std::uint32_t>(older.records.size() + newest.records.size());
}

void PopulateBenchBus(SimBus& bus, int sectors) {
  SimDevice& logger = bus.AddDevice(254, "T12345FE");
  logger.answer_delay_us = 0;
  const SimSeries layout = FiveQuantitySeries(0, 0);
  const std::size_t record_words = logger::TFlashSectorHeader::FromMasks(layout.masks).RecordLength;
  const std::size_t per_sector =
      (logger::kSectorBytes / 2 - logger::kFirstRecordWord) / record_words;
  logger.flash.Record(FiveQuantitySeries(0, per_sector * static_cast<std::size_t>(sectors)));
}

}  // namespace sim
