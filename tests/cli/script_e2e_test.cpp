// datalogger-cli script against datalogger-sim on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/e2e.h"

namespace {

using testing_support::JsonLine;
using testing_support::RunCli;
using testing_support::RunScript;
using testing_support::SimProcess;
using testing_support::TempDir;

// Runs the real command-line program against the simulator program, joined by a pseudo-terminal. A
// script goes in, JSON lines come back, and the simulator reports the frames it received, so both
// ends of the line can be compared. Each test first makes sure that the simulator has a terminal
// path, and stops the simulator before asking for its frames. Tests that expect success check the
// exit status before they index the lines.
TEST(ScriptEndToEnd, StartUpStateOnTheSimulatorsPort) {
  SimProcess sim(DATALOGGER_SIM);
  ASSERT_FALSE(sim.slave_path().empty());
  // Each print gives one line of JSON, so the index of a line below is the position of its command
  // in this script.
  const auto result = RunScript(DATALOGGER_CLI, sim.slave_path(),
                                "print Status\n"
                                "print ComboBox1\n"
                                "print memory\n"
                                "print TDR_adr\n"
                                "print Modbus_adr\n"
                                "print switch_mois_eps\n"
                                "print com51\n"
                                "print channels\n"
                                "print DLparameters\n"
                                "print param1 0 9\n");
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<JsonLine> lines = result.Lines();
  // The port opened: no "Port is already used" before the first print.
  ASSERT_EQ(lines.size(), 10u) << result.out;
  EXPECT_EQ(lines[0]["panels"], JsonLine::parse(R"([" Send Bytes: "," Read Bytes:",""])"));
  for (int i : {1, 2}) {
    EXPECT_EQ(lines[i]["text"], "empty");
    EXPECT_EQ(lines[i]["items"], JsonLine::array());
    EXPECT_EQ(lines[i]["index"], -1);
  }
  EXPECT_EQ(lines[3]["text"], "254");
  EXPECT_EQ(lines[4]["text"], "100");
  EXPECT_EQ(lines[5]["text"], "M");
  EXPECT_EQ(lines[5]["tag"], 0);
  EXPECT_EQ(lines[6]["checked"], true);
  // Cells are indexed by row and then column, with the headings in row 0.
  EXPECT_EQ(lines[7]["cells"][0], JsonLine::parse(R"(["","FPLL","DIV"," DT"," EL"])"));
  EXPECT_EQ(lines[7]["cells"][9][0], "C");
  EXPECT_EQ(lines[8]["cells"], JsonLine::parse(R"([[""," OFFS","DIVS"],["NORMAL","",""]])"));
  // With two numbers, print gives a single cell, column first: this is column 0, row 9 of param1.
  EXPECT_EQ(lines[9]["text"], "   NC");
}

TEST(ScriptEndToEnd, TheAddressTypedGoesOutInTheDBFrame) {
  SimProcess sim(DATALOGGER_SIM);
  ASSERT_FALSE(sim.slave_path().empty());
  // TDR_adr holds "254" and takes 3 characters: empty it first.
  const auto result = RunScript(DATALOGGER_CLI, sim.slave_path(),
                                "backspace TDR_adr\nbackspace TDR_adr\nbackspace TDR_adr\n"
                                "type TDR_adr 17\nclick start_dl\nprint Status\n");
  ASSERT_EQ(result.status, 0) << result.err;
  const auto lines = result.Lines();
  // Typing and clicking print nothing by themselves; the one line comes from print Status.
  ASSERT_EQ(lines.size(), 1u) << result.out;
  // The panel counts the bytes of the one DB frame, which has no payload.
  EXPECT_EQ(lines[0]["panels"][0], "Send Bytes:26");
  EXPECT_EQ(sim.Stop(), 0);
  const auto frames = sim.Frames();
  ASSERT_EQ(frames.size(), 1u);
  // The decimal 17 typed into the field travels as the byte 0x11.
  EXPECT_EQ(frames[0].address, 0x11);  // offset 23 of the frame
  EXPECT_EQ(frames[0].command, "DB");
  EXPECT_EQ(frames[0].payload, "");
}

TEST(ScriptEndToEnd, ABadLineEndsTheRunWithStatus2) {
  SimProcess sim(DATALOGGER_SIM);
  ASSERT_FALSE(sim.slave_path().empty());
  const auto result = RunScript(DATALOGGER_CLI, sim.slave_path(),
                                "print TDR_adr\r\n\r\nclick nosuch\r\nclick start_dl\r\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("line 3"), std::string::npos) << result.err;
  EXPECT_EQ(result.Lines().size(), 1u);
  sim.Stop();
  EXPECT_TRUE(sim.Frames().empty());
}

TEST(ScriptEndToEnd, PortNamesReachTheSimulatorThroughItsLinks) {
  // Declared before the simulators and so destroyed after them, which keeps the links' folder in
  // place as long as either simulator lives.
  TempDir config;
  const std::filesystem::path ports = config.path() / "datalogger" / "ports";
  SimProcess sim5(DATALOGGER_SIM, {"--link", "com5", "--ports-dir", ports.string()});
  // The name is given in capitals, yet the link is made in lower case, as the check on ports /
  // "com3" shows.
  SimProcess sim3(DATALOGGER_SIM, {"--link", "COM3", "--ports-dir", ports.string()});
  ASSERT_FALSE(sim5.slave_path().empty());
  ASSERT_FALSE(sim3.slave_path().empty());
  EXPECT_EQ(std::filesystem::read_symlink(ports / "com5"), sim5.slave_path());
  EXPECT_EQ(std::filesystem::read_symlink(ports / "com3"), sim3.slave_path());
  // Start-up opens "com5"; the menu entry "com3" closes it and opens COM3.
  const auto result = RunCli(
      DATALOGGER_CLI, {{"script"},
                       "click start_dl\nclick com31\nclick stop_dl\nprint com31\nprint com51\n",
                       {{"XDG_CONFIG_HOME", config.path().string()}}});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto lines = result.Lines();
  ASSERT_EQ(lines.size(), 2u) << result.out;  // no "Port is already used"
  // The prints come after the switch: com31 is now checked and com51 is not.
  EXPECT_EQ(lines[0]["checked"], true);
  EXPECT_EQ(lines[1]["checked"], false);
  EXPECT_EQ(sim5.Stop(), 0);
  EXPECT_EQ(sim3.Stop(), 0);
  // One frame at each end shows that neither command was sent twice or to the wrong port.
  ASSERT_EQ(sim5.Frames().size(), 1u);
  EXPECT_EQ(sim5.Frames()[0].command, "DB");
  ASSERT_EQ(sim3.Frames().size(), 1u);
  EXPECT_EQ(sim3.Frames()[0].command, "DF");
  // Each simulator removes its link when it ends.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(ports / "com5")));
  // The link dangles once its terminal is gone, so the entry itself is examined; following it
  // would report it missing even if it had been left behind.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(ports / "com3")));
}

TEST(ScriptEndToEnd, APortThatCannotBeOpenedIsReportedAndTheScriptGoesOn) {
  const auto result =
      RunScript(DATALOGGER_CLI, "/nonexistent/tty", "click start_dl\nprint Status\n");
  // A port that fails to open is no error of the script, so the run still ends with 0.
  ASSERT_EQ(result.status, 0) << result.err;
  const auto lines = result.Lines();
  ASSERT_EQ(lines.size(), 2u) << result.out;
  EXPECT_EQ(lines[0], JsonLine::parse(R"({"message":"Port /nonexistent/tty: no device (No such )"
                                      R"(file or directory) - check the cable"})"));
  // The click was carried out with no open port, and the panel reports that 0 bytes went out.
  EXPECT_EQ(lines[1]["panels"][0], "Send Bytes:0");
}

}  // namespace
