// datalogger-sim as a program: its device path, its devices, its link, its end.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "port/serial_port_posix.h"
#include "support/e2e.h"
#include "support/form_fixture.h"
#include "support/open_error_printer.h"

namespace {

namespace fs = std::filesystem;
using testing_support::SimProcess;

// The search reply that the simulator at `slave` gives.
std::string SearchReply(const std::string& slave) {
  port::PosixSerialPort serial;
  EXPECT_EQ(serial.Open(slave), std::nullopt) << slave;
  serial.SetReadTimeouts({300, 1, 2000});
  const auto frame = testing_support::FrameBytes(0, "B");
  EXPECT_EQ(serial.Write(frame), frame.size());
  std::vector<std::uint8_t> reply(256);
  // Read gives the number of bytes that came, so the zeros left in the buffer are cut off; a
  // silent simulator yields an empty string, and the caller's comparison fails.
  reply.resize(serial.Read(reply));
  return std::string(reply.begin(), reply.end());
}

TEST(DataloggerSim, TheDemoBusAnswersTheSearchPacedOrNot) {
  // The first list spells out its type because the bare braces after it give nothing to deduce an
  // element type from.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--pace"}, {"--baud", "9600"}, {"--baud", "0"}}) {
    SimProcess sim(DATALOGGER_SIM, args);
    ASSERT_FALSE(sim.slave_path().empty());
    EXPECT_EQ(SearchReply(sim.slave_path()), "A0000011T12345FE");
  }
}

TEST(DataloggerSim, DevicesCanBeChosen) {
  SimProcess sim(DATALOGGER_SIM,
                 {"--scenario", "empty", "--device", "5:T0000005", "--device", "161:X00000A1"});
  ASSERT_FALSE(sim.slave_path().empty());
  // The reply is the entries one after another, eight characters each, with no separator. Their
  // last two are the address in hex: 5 is 05, 161 is A1. The empty scenario adds no entry of its
  // own.
  EXPECT_EQ(SearchReply(sim.slave_path()), "T0000005X00000A1");
}

TEST(DataloggerSim, BadOptionsEndWithAMessage) {
  // Each case needs at least two words, since args[1] labels the failures below. 300 does not fit
  // a one-byte address, and 30 February is well formed but no date.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--device", "300:T0000005"},
                                               {"--device", "T0000005"},
                                               {"--scenario", "busy"},
                                               {"--baud", "fast"},
                                               {"--clock-start", "2006-02-30T12:00:00"},
                                               {"--clock-start", "yesterday"},
                                               {"--clock-rate", "0"},
                                               {"--record-every", "0"}}) {
    const auto result = testing_support::RunCli(DATALOGGER_SIM, {args, "", {}});
    EXPECT_NE(result.status, 0) << args[1];
    EXPECT_FALSE(result.err.empty()) << args[1];
    EXPECT_TRUE(result.out.empty()) << args[1];
  }
}

// A clock nearly standing still, so that what it shows does not depend on
// how long the run takes.
TEST(DataloggerSim, TheClockStartsAtTheChosenTimeAndTheLoggerRecordsFromTheStart) {
  // At this rate one second on the logger's clock takes 10,000 real seconds, so the first new
  // record, 600 clock seconds on, is millions of seconds away.
  SimProcess sim(DATALOGGER_SIM, {"--clock-start", "2006-04-08T09:00:00", "--clock-rate", "0.0001",
                                  "--record-every", "600"});
  ASSERT_FALSE(sim.slave_path().empty());
  const auto result = testing_support::RunScript(
      DATALOGGER_CLI, sim.slave_path(),
      "click read_data_time\nprint Label5\nclick read_info\nprint Label47\nprint Label40\n");
  ASSERT_EQ(result.status, 0) << result.err;
  const auto lines = result.Lines();
  ASSERT_EQ(lines.size(), 3u) << result.out;
  EXPECT_EQ(lines[0]["text"], "2006-4-8  9:0:0");
  EXPECT_EQ(lines[1]["text"], "data logger running");
  EXPECT_EQ(lines[2]["text"], "8000");  // the demo's records, none added yet
}

TEST(DataloggerSim, SigtermEndsTheRunAndRemovesTheLink) {
  testing_support::TempDir dir;
  // Asked for as Com5 and looked up as com5: the simulator makes the link in lower case.
  SimProcess sim(DATALOGGER_SIM, {"--link", "Com5", "--ports-dir", dir.path().string()});
  ASSERT_FALSE(sim.slave_path().empty());
  EXPECT_EQ(fs::read_symlink(dir.path() / "com5"), sim.slave_path());
  ASSERT_EQ(kill(sim.pid(), SIGTERM), 0);
  EXPECT_EQ(sim.Stop(), 0);
  // symlink_status looks at the link itself. A plain exists would follow it to the
  // pseudo-terminal, which goes with the simulator, and so would say false even for a link left
  // behind.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "com5")));
}

TEST(DataloggerSim, ALinkPointedElsewhereMeanwhileIsLeftAlone) {
  testing_support::TempDir dir;
  SimProcess sim(DATALOGGER_SIM, {"--link", "com5", "--ports-dir", dir.path().string()});
  ASSERT_FALSE(sim.slave_path().empty());
  // Swapped while the simulator still runs, so at its end the name exists but no longer leads to
  // its terminal.
  fs::remove(dir.path() / "com5");
  fs::create_symlink("/dev/ttyUSB0", dir.path() / "com5");
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_EQ(fs::read_symlink(dir.path() / "com5"), "/dev/ttyUSB0");
}

}  // namespace
