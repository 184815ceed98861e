// The logger subcommands on the window model, with the simulated device on
// the in-memory line.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "cli/cli_fixture.h"
#include "logger/clock.h"

namespace {

using testing_support::CliFixture;

// Checks the logger subcommands clock, state, config, start and stop by their printed text, exit
// status and effect on the simulated logger. Tests shape the device in three ways: they set its
// stored values, switch on a fault, or replace the handler for a two-letter command. The PC side
// of the clock tests is the fixture's own clock, set to a fixed local time, so that drifts come
// out as exact text. A failed exchange gives status 1, wrong words give 2.
constexpr const char* kNoAnswerBox =
    R"({"message":"No answer from address 254 on /dev/test-line"})";

TEST(ClockSubcommand, SetReadsTheClockBeforeAndAfterWithItsDrift) {
  CliFixture f;
  f.clock.SetLocal({2010, 7, 1, 13, 0, 0});
  // 192 seconds are 3 min 12 s, so a logger that would show 13:0:0 shows 12:56:48 before it is
  // set.
  f.device->logger.clock.set_to -= 192;
  EXPECT_EQ(f.Run("clock", {"set"}), 0) << f.err.str();
  EXPECT_EQ(f.out.str(),
            "before: 2010-7-1  12:56:48, logger 3 min 12 s behind the PC\n"
            "sent: 2010-7-1  13:0:0\n"
            "after: 2010-7-1  13:0:0, logger on time with the PC\n");
  // Output piles up over the runs of one fixture; emptying it lets the next comparison see the
  // read alone.
  f.out.str("");
  EXPECT_EQ(f.Run("clock", {"read"}), 0);
  EXPECT_EQ(f.out.str(), "2010-7-1  13:0:0\nlogger on time with the PC\n");
}

TEST(ClockSubcommand, SetFailsWhenTheReadBackIsMissingOrOff) {
  struct Case {
    const char* name;
    // Runs after the PC's clock is set and before the command, so it can bend the device for its
    // case.
    std::function<void(CliFixture&)> arrange;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {"silent line", [](CliFixture& f) { f.device->faults.silent = true; },
       "before: no answer\nsent: 2010-7-1  13:0:0\nafter: no answer\n", kNoAnswerBox},
      {"set not taken",
       [](CliFixture& f) {
         f.device->logger.clock.set_to -= 192;
         // An empty handler swallows the frame that carries the new time, so the read-back still
         // finds the logger 192 seconds behind.
         f.device->handlers["DP"] = [](sim::SimDevice&, const sim::SimFrame&, sim::SimResponder&) {
         };
       },
       "before: 2010-7-1  12:56:48, logger 3 min 12 s behind the PC\n"
       "sent: 2010-7-1  13:0:0\n"
       "after: 2010-7-1  12:56:48, logger 3 min 12 s behind the PC\n",
       "the clock did not take the PC's time: logger 3 min 12 s behind the PC"},
      {"three seconds off",
       [](CliFixture& f) {
         f.device->handlers["DP"] = [](sim::SimDevice& d, const sim::SimFrame& frame,
                                       sim::SimResponder&) {
           // Decodes the time from the frame's payload and stores it 3 seconds later, counted from
           // the frame's arrival. The logger thus answers normally but reads back 13:0:3 for a
           // sent 13:0:0, which must count as a failure.
           d.logger.SetClock(*logger::ClockFromWire(std::span(
                                 reinterpret_cast<const std::uint8_t*>(frame.payload.data()),
                                 frame.payload.size())) +
                                 3,
                             frame.arrival_us);
         };
       },
       "before: 2010-7-1  13:0:0, logger on time with the PC\n"
       "sent: 2010-7-1  13:0:0\n"
       "after: 2010-7-1  13:0:3, logger 3 s ahead of the PC\n",
       "logger 3 s ahead of the PC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CliFixture f;
    f.clock.SetLocal({2010, 7, 1, 13, 0, 0});
    c.arrange(f);
    EXPECT_EQ(f.Run("clock", {"set"}), 1);
    EXPECT_EQ(f.out.str(), c.out);
    EXPECT_NE(f.err.str().find(c.err), std::string::npos) << f.err.str();
  }
}

TEST(LoggerSubcommands, SilenceIsToldWithTheAddressAndThePort) {
  // Spelling out the type of the first list fixes the element type, so the shorter lists after it
  // can be plain braces.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"clock", "read"}, {"state"}, {"config"}}) {
    SCOPED_TRACE(args[0]);
    CliFixture f;
    f.device->faults.silent = true;
    EXPECT_EQ(f.Run(args[0], {args.begin() + 1, args.end()}), 1);
    EXPECT_NE(f.err.str().find(kNoAnswerBox), std::string::npos) << f.err.str();
    EXPECT_TRUE(f.out.str().empty());
  }
}

TEST(ClockSubcommand, FailuresGiveANonZeroStatus) {
  CliFixture f;
  f.device->faults.silent = true;
  EXPECT_EQ(f.Run("clock", {"read"}), 1);
  EXPECT_NE(f.err.str().find("no answer"), std::string::npos);
  f.device->faults.silent = false;
  // A reply does arrive this time, but its last character is no hex digit; an unusable answer must
  // fail just as silence does.
  f.device->handlers["DT"] = [](sim::SimDevice& d, const sim::SimFrame& frame,
                                sim::SimResponder& out) { d.Reply(out, frame, "0000000g"); };
  EXPECT_EQ(f.Run("clock", {"read"}), 1);
  // With the PC in 1999 the set must fail before it prints its "before:" line, as the empty output
  // at the end of the test shows.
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
  // The table has 32 entries of 3 bytes. Sectors 0 to 2 share the first byte 5 and the other 29
  // hold 0xFF, so one series starting at sector 0 is expected.
  for (int s = 0; s < 32; ++s) table[3 * s] = s <= 2 ? 5 : 0xFF;
  // The fill is stored high byte first: 0x03E8 is 1000. Sectors 0 and 1 keep a fill of 0.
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
  // One bit for each channel, lowest first: 0x81 has bits 0 and 7 set, which prints as channels 1
  // and 8.
  f.device->logger.config[1] = 0x81;
  f.device->logger.config[11] = 100;
  // Index 8 is the first AUX_P sensor; the AUX_T sensor left alone prints as FFFFFF.
  f.device->logger.serial_numbers[8] = "4EAAAA";
  EXPECT_EQ(f.Run("config", {}), 0);
  const std::string text = f.out.str();
  for (const char* line :
       {"options: auto_start\n", "moisture: 1 8\n", "temperature: -\n", "OFFS: 100\n", "DIVS: 0\n",
        "AUX_T sensor 1: FFFFFF\n", "AUX_P sensor 1: 4EAAAA\n"})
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
  // An address outside the range is a bad value and gives 1, while an unknown option gives the
  // usage status 2.
  EXPECT_EQ(f.Run("start", {"--address", "300"}), 1);
  EXPECT_EQ(f.Run("start", {"--address", "-5"}), 1);
  EXPECT_EQ(f.Run("start", {"--verbose"}), 2);
}

}  // namespace
