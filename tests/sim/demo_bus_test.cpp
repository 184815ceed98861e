// The benchmark's bus: one series of whole sectors, read as the newest.
#include <gtest/gtest.h>

#include "logger/flash_block.h"
#include "logger/logger_state.h"
#include "sim/demo_bus.h"

namespace {

class BenchBus : public ::testing::TestWithParam<int> {};

TEST_P(BenchBus, HoldsOneSeriesOfWholeSectorsFollowedByErasedFlash) {
  const int sectors = GetParam();
  sim::SimBus bus;
  sim::PopulateBenchBus(bus, sectors);
  ASSERT_EQ(bus.devices().size(), 1u);
  sim::SimDevice& logger = *bus.devices()[0];
  EXPECT_EQ(logger.address, 254);
  EXPECT_EQ(logger.answer_delay_us, 0);

  const auto series = logger::WalkSectorTable(logger.flash.SectorTable());
  ASSERT_EQ(series.size(), 1u);
  EXPECT_EQ(series[0].FirstSector, 0);
  // The newest sector is filled up to its last record, less than one record
  // (15 words) short of its end: 65530 bytes, 255 whole blocks.
  EXPECT_EQ(series[0].BlockCount, static_cast<std::uint32_t>(sectors * 256 - 1));

  // A readout goes through every block: no block but each sector's last
  // ends erased, and the sector after the series ends it at block 0.
  for (int s = 0; s < sectors; ++s) {
    for (int b = 0; b < 256; ++b) {
      const auto block =
          logger.flash.Block(static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(b));
      const bool erased_end = block[254] == 0xFF && block[255] == 0xFF;
      ASSERT_EQ(erased_end, b == 255) << "sector " << s << " block " << b;
    }
  }
  for (std::uint8_t byte : logger.flash.Block(static_cast<std::uint8_t>(sectors), 0))
    ASSERT_EQ(byte, 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BenchBus, ::testing::Values(1, 4, 16));

}  // namespace
