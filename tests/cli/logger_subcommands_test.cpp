// The logger subcommands on the window model, with the simulated device on
// the in-memory line.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli_fixture.h"

namespace {

using testing_support::CliFixture;

TEST(ClockSubcommand, SetThenReadPrintsTheClock) {
  CliFixture f;
  f.clock.SetLocal({2010, 7, 1, 13, 0, 0});
  EXPECT_EQ(f.Run("clock", {"set"}), 0);
  EXPECT_EQ(f.out.str(), "2010-7-1  13:0:0\n");
  f.out.str("");
  EXPECT_EQ(f.Run("clock", {"read"}), 0);
  EXPECT_EQ(f.out.str(), "2010-7-1  13:0:0\n");
}

TEST(ClockSubcommand, FailuresGiveANonZeroStatus) {
  CliFixture f;
  f.device->faults.silent = true;
  EXPECT_EQ(f.Run("clock", {"read"}), 1);
  EXPECT_NE(f.err.str().find("no answer"), std::string::npos);
  f.device->faults.silent = false;
  f.device->handlers["DT"] = [](sim::SimDevice& d, const sim::SimFrame& frame,
                                sim::SimResponder& out) { d.Reply(out, frame, "0000000g"); };
  EXPECT_EQ(f.Run("clock", {"read"}), 1);
  f.clock.SetLocal({1999, 1, 1, 0, 0, 0});
  EXPECT_EQ(f.Run("clock", {"set"}), 1);
  EXPECT_EQ(f.Run("clock", {}), 2);
  EXPECT_EQ(f.Run("clock", {"now"}), 2);
  EXPECT_TRUE(f.out.str().empty());
}

TEST(StateSubcommand, PrintsStateNumberAndSeries) {
  CliFixture f;
  f.device->logger.running = 1;
  f.device->logger.measurement_number = 123456;
  std::array<std::uint8_t, 96> table{};
  for (int s = 0; s < 32; ++s) table[3 * s] = s <= 2 ? 5 : 0xFF;
  table[3 * 2 + 1] = 0x03;
  table[3 * 2 + 2] = 0xE8;  // fill 1000
  f.device->logger.sector_table = table;
  EXPECT_EQ(f.Run("state", {}), 0);
  EXPECT_EQ(f.out.str(),
            "state: running\n"
            "measurement number: 123456\n"
            "series: 1\n"
            "0_6.50% \tfirst sector 0\t515 blocks\n");
  f.device->faults.short_by = 1;
  EXPECT_EQ(f.Run("state", {}), 1);
}

TEST(ConfigSubcommand, PrintsTheConfigurationReadably) {
  CliFixture f;
  f.device->logger.config[0] = 0x01;
  f.device->logger.config[1] = 0x81;
  f.device->logger.config[11] = 100;
  f.device->logger.serial_numbers[8] = "4EAAAA";
  EXPECT_EQ(f.Run("config", {}), 0);
  const std::string text = f.out.str();
  for (const char* line : {"options: auto_start\n", "moisture: 1 8\n", "temperature: -\n",
                           "OFFS: 100\n", "DIVS: 0\n", "AUX_T sensor 1: FFFFFF\n",
                           "AUX_P sensor 1: 4EAAAA\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(RecordingSubcommands, StartAndStopAtAnAddress) {
  CliFixture f;
  f.device->address = 17;
  EXPECT_EQ(f.Run("start", {"--address", "17"}), 0);
  EXPECT_EQ(f.device->logger.running, 1);
  EXPECT_EQ(f.Run("stop", {"--address", "17"}), 0);
  EXPECT_EQ(f.device->logger.running, 0);
  EXPECT_EQ(f.out.str(), "start sent\nstop sent\n");
  EXPECT_EQ(f.Run("start", {"--address", "300"}), 1);
  EXPECT_EQ(f.Run("start", {"--address", "-5"}), 1);
  EXPECT_EQ(f.Run("start", {"--verbose"}), 2);
}

}  // namespace
