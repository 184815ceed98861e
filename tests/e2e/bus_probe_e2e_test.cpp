// Searching the simulated bus over a real pseudo-terminal, then sending the
// chosen probe its record with a new Modbus address.
#include <gtest/gtest.h>

#include "probe/probe_image.h"
#include "sim/sim_probe.h"
#include "support/e2e.h"

namespace {

using testing_support::JsonLine;
using testing_support::SimProcess;

TEST(BusEndToEnd, SearchSelectsTheLastDeviceAndItsRecordGoesBackWithTheNewAddress) {
  SimProcess sim(DATALOGGER_SIM,
                 {"--scenario", "empty", "--device", "5:T0000005", "--device", "161:X00000A1"});
  ASSERT_FALSE(sim.slave_path().empty());
  const auto result = testing_support::RunScript(DATALOGGER_CLI, sim.slave_path(),
                                                 "click search\n"
                                                 "wait 1500\n"
                                                 "print ComboBox1\n"
                                                 "print TDR_adr\n"
                                                 "print Modbus_adr\n"
                                                 "print cal_con 1 1\n"
                                                 "print DLparameters 1 1\n"
                                                 "print memory\n"
                                                 "set Modbus_adr 42\n"
                                                 "answer yes\n"
                                                 "click set_modbus_adr\n"
                                                 "print Status\n");
  ASSERT_EQ(result.status, 0) << result.err;
  const auto lines = result.Lines();
  ASSERT_EQ(lines.size(), 8u) << result.out;
  EXPECT_EQ(lines[0]["items"], JsonLine::parse(R"(["T0000005","X00000A1"])"));
  EXPECT_EQ(lines[0]["text"], "X00000A1");
  EXPECT_EQ(lines[1]["text"], "161");
  EXPECT_EQ(lines[2]["text"], "100");
  EXPECT_EQ(lines[3]["text"], "12345");
  EXPECT_NE(lines[4]["text"], "");
  EXPECT_TRUE(lines[5].contains("items"));
  EXPECT_EQ(lines[6]["confirm"], "             Are you sure?");
  EXPECT_EQ(lines[6]["title"], "DIZ1.1");
  EXPECT_EQ(lines[7]["panels"][0], "Send Bytes:276");

  auto expected = sim::SimProbe::DefaultRecord();
  expected.bytes[probe::kModbusAddressField] = 42;
  // The simulator logs a frame once it has taken it whole, which may be a
  // moment after the program has written it and ended.
  EXPECT_TRUE(testing_support::WaitUntil([&] { return sim.Frames().size() >= 5; }));
  const auto frames = sim.Frames();
  std::vector<std::pair<std::string, int>> requests;
  for (const auto& frame : frames) requests.emplace_back(frame.command, frame.address);
  EXPECT_EQ(requests, (std::vector<std::pair<std::string, int>>{
                          {"B", 0}, {"RE", 161}, {"DR", 161}, {"DI", 161}, {"SA", 161}}));
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().payload, probe::ProbeImageText(expected));
}

}  // namespace
