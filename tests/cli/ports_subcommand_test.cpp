// datalogger-cli ports: the machine's serial ports as JSON lines, the port
// names linked to them, `ports link`, and the port menu's found ports and
// "Other..." in scripts. The machine is a fake /dev and /sys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/fake_port_tree.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CliResult;
using testing_support::FakePortTree;
using testing_support::JsonLine;
using testing_support::RunCli;
using testing_support::SimProcess;
using testing_support::TempDir;

// The program on the fake machine, with its own configuration folder.
struct Machine {
  // The machine starts with two ports: ttyUSB0, a USB adapter that also has a by-id link, and the
  // built-in ttyS0. The by-id path is kept so that tests can name the adapter that way too.
  Machine() {
    tree.Node("ttyUSB0");
    adapter = tree.ById("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0");
    tree.UsbDevice("ttyUSB0", 2, "FTDI", "FT232R USB UART", "A50285BI");
    tree.Uart(0, "4", "0x3F8");
  }
  // The environment points the program at the fake trees and at this machine's own configuration
  // folder, so a run neither sees the real ports nor changes the user's links. Links made by one
  // run are there for the next run on the same Machine.
  CliResult Run(std::vector<std::string> args, std::string input = {}) const {
    return RunCli(DATALOGGER_CLI, {std::move(args),
                                   std::move(input),
                                   {{"DATALOGGER_DEV_ROOT", tree.Dev().string()},
                                    {"DATALOGGER_SYS_ROOT", tree.Sys().string()},
                                    {"XDG_CONFIG_HOME", config.path().string()}}});
  }
  // The folder where "ports link" puts its links, one for each port name.
  fs::path Ports() const { return config.path() / "datalogger" / "ports"; }

  FakePortTree tree;
  TempDir config;
  std::string adapter;
};

TEST(PortsSubcommand, ListsThePortsWithTheNamesLinkedToThem) {
  Machine m;
  // The two names reach the same adapter by different ways, com5 through the by-id link and COM2
  // through the device node. Both must be listed under ttyUSB0.
  ASSERT_EQ(m.Run({"ports", "link", "com5", m.adapter}).status, 0);
  ASSERT_EQ(m.Run({"ports", "link", "COM2", (m.tree.Dev() / "ttyUSB0").string()}).status, 0);
  const CliResult result = m.Run({"ports"});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto lines = result.Lines();
  ASSERT_EQ(lines.size(), 2u) << result.out;
  // The names come in lower case and sorted, not in the order they were linked: com5 was made
  // first, yet com2 leads.
  EXPECT_EQ(lines[0], JsonLine({{"path", (m.tree.Dev() / "ttyUSB0").string()},
                                {"by_id", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
                                {"kind", "usb"},
                                {"maker", "FTDI"},
                                {"model", "FT232R USB UART"},
                                {"serial", "A50285BI"},
                                {"names", {"com2", "com5"}}}));
  // What a built-in port lacks is given as null, and a port without names has an empty array, so
  // each line has the same keys.
  EXPECT_EQ(lines[1], JsonLine({{"path", (m.tree.Dev() / "ttyS0").string()},
                                {"by_id", nullptr},
                                {"kind", "uart"},
                                {"maker", nullptr},
                                {"model", nullptr},
                                {"serial", nullptr},
                                {"names", JsonLine::array()}}));
}

TEST(PortsSubcommand, LinkMakesOrChangesALinkForPlainNamesOnly) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* link;    // the link file expected, "" for none
    std::string target;  // where it points
  };
  // The cases share one machine and run in order, since changing com5 to another device needs the
  // link made by the case before.
  Machine m;
  // The program is started in the test's own folder, so pts/3 must become this path with /pts/3
  // after it.
  const std::string cwd = fs::current_path().string();
  for (const Case& c : {
           Case{{"ports", "link", "com5", "/dev/ttyUSB0"}, 0, "com5", "/dev/ttyUSB0"},
           // Again: the link changes; the name is case-insensitive.
           Case{{"ports", "link", "COM5", "/dev/ttyACM0"}, 0, "com5", "/dev/ttyACM0"},
           // A relative device is taken from the current folder.
           Case{{"ports", "link", "com7", "pts/3"}, 0, "com7", cwd + "/pts/3"},
           Case{{"ports", "link", "../com5", "/dev/ttyUSB0"}, 2, "", ""},
           Case{{"ports", "link", "a/b", "/dev/ttyUSB0"}, 2, "", ""},
           Case{{"ports", "link", "..", "/dev/ttyUSB0"}, 2, "", ""},
           Case{{"ports", "link", "com5"}, 2, "", ""},
           Case{{"ports", "lnk", "com5", "/dev/x"}, 2, "", ""},
       }) {
    SCOPED_TRACE(c.args.size() > 2 ? c.args[2] : c.args.back());
    const CliResult result = m.Run(c.args);
    EXPECT_EQ(result.status, c.status) << result.err;
    // A refused command explains itself on the error stream and leaves standard output empty, so a
    // script reading JSON gets nothing to misread. There is no link to look at then.
    if (c.status != 0) {
      EXPECT_TRUE(result.out.empty()) << result.out;
      EXPECT_FALSE(result.err.empty());
      continue;
    }
    // read_symlink gives the text stored in the link and does not need the device to exist, so
    // names such as /dev/ttyACM0 can be used on any machine.
    EXPECT_EQ(fs::read_symlink(m.Ports() / c.link).string(), c.target);
    const auto lines = result.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["device"], c.target);
    EXPECT_EQ(lines[0]["link"], (m.Ports() / c.link).string());
  }
  // Nothing escaped the folder.
  EXPECT_FALSE(fs::exists(fs::symlink_status(m.Ports().parent_path() / "com5")));
  // symlink_status looks at the entry itself; a plain exists() follows a link and would miss one
  // that leads nowhere. A name a/b taken literally would have needed the folder a.
  EXPECT_FALSE(fs::exists(fs::symlink_status(m.Ports() / "a")));
}

TEST(PortsSubcommand, ScriptsChooseAFoundPortOrOtherAndTheSimulatorAnswers) {
  // The same download is started twice, once over a port the menu found and once over a path typed
  // into the "Other..." dialog. Each round has its own machine and simulator.
  for (const bool found : {true, false}) {
    SCOPED_TRACE(found ? "found port" : "Other...");
    Machine m;
    // Start-up opens com5, which leads nowhere here.
    ASSERT_EQ(m.Run({"ports", "link", "com5", "/nonexistent/tty"}).status, 0);
    SimProcess sim(DATALOGGER_SIM);
    ASSERT_FALSE(sim.slave_path().empty());
    // The simulator's pseudo-terminal as an adapter of the machine.
    fs::create_symlink(sim.slave_path(),
                       m.tree.Dev() / "serial" / "by-id" / "usb-Sim_Line_42-if00");
    // The menu item of a found port is named after the last part of its path: /dev/pts/3 gives
    // port_3.
    const std::string item =
        found ? "port_" + fs::path(sim.slave_path()).filename().string() : "OtherPort1";
    // The answer to the dialog has to stand before the click that opens it, because the click uses
    // the answer already given.
    const std::string choice =
        found ? "click " + item + "\n" : "choose " + sim.slave_path() + "\nclick OtherPort1\n";
    const CliResult result =
        m.Run({"script"}, choice + "click start_dl\nprint " + item + "\nprint com51\n");
    ASSERT_EQ(result.status, 0) << result.err;
    const auto lines = result.Lines();
    // One message from the start-up and two prints make 3 lines; the dialog adds a fourth.
    ASSERT_EQ(lines.size(), found ? 3u : 4u) << result.out;
    // com5 of the start-up points at nothing.
    EXPECT_TRUE(lines.front()["message"].get<std::string>().starts_with(
        "Port com5 (/nonexistent/tty): no device"))
        << lines.front();
    if (found) {
      // No USB details were set up for this adapter, so its label has to be drawn from the link
      // name: usb-Sim_Line_42-if00 becomes Sim Line with serial number 42.
      EXPECT_EQ(lines[1]["text"], sim.slave_path() + "  Sim Line (42)");
    } else {
      EXPECT_EQ(lines[1], JsonLine({{"dialog", "text"},
                                    {"prompt", "Device path of the serial port:"},
                                    {"text", "/dev/"},
                                    {"answer", sim.slave_path()}}));
    }
    // The prints are the last two lines whichever way was taken, so counting from the end fits
    // both rounds.
    EXPECT_EQ(lines[lines.size() - 2]["checked"], true);
    EXPECT_EQ(lines.back()["checked"], false);  // com51
    EXPECT_EQ(sim.Stop(), 0);
    // A single DB frame shows that the click on start_dl went out once, on the chosen port.
    ASSERT_EQ(sim.Frames().size(), 1u);
    EXPECT_EQ(sim.Frames()[0].command, "DB");
  }
}

TEST(PortsSubcommand, TheCommandLineStartsWithCom5WhateverTheWindowKept) {
  Machine m;
  // An output stream does not create folders, so the one for the settings file must exist first.
  fs::create_directories(m.config.path() / "datalogger");
  // Settings as a window would have left them, with com31 chosen. The script must still start with
  // com51 checked.
  std::ofstream(m.config.path() / "datalogger" / "datalogger.conf")
      << "[port]\nitem=com31\ndevice=/dev/ttyS2\n";
  const CliResult result = m.Run({"script"}, "print com51\nprint com31\n");
  ASSERT_EQ(result.status, 0) << result.err;
  const auto lines = result.Lines();
  // No com5 link exists here, so messages about the port may come before the prints; the two
  // results are therefore counted from the end.
  ASSERT_GE(lines.size(), 2u) << result.out;
  EXPECT_EQ(lines[lines.size() - 2]["checked"], true);
  EXPECT_EQ(lines.back()["checked"], false);
}

}  // namespace
