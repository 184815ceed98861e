// datalogger-cli given ports that are no serial port, on real files: each
// is told in one message that names it, the script goes on, and nothing is
// sent on the closed link. A name in the ports folder is found whatever the
// case of its link.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CliResult;
using testing_support::JsonLine;
using testing_support::RunCli;
using testing_support::SimProcess;
using testing_support::TempDir;

// "" runs without --port: start-up opens com5.
CliResult RunWithPort(const std::string& port, const fs::path& config) {
  std::vector<std::string> args{"script"};
  if (!port.empty()) args.insert(args.begin(), {"--port", port});
  // XDG_CONFIG_HOME points the program at the test's own folder, so names such as com5 are looked
  // up in its datalogger/ports. The script tries to send, then prints the status with the count of
  // bytes sent.
  return RunCli(DATALOGGER_CLI,
                {args, "click start_dl\nprint Status\n", {{"XDG_CONFIG_HOME", config.string()}}});
}

TEST(PortOpenEndToEnd, APathThatIsNoSerialPortIsToldByNameAndNothingIsSent) {
  TempDir config;
  const fs::path ports = config.path() / "datalogger" / "ports";
  fs::create_directories(ports);
  const fs::path file = config.path() / "notes.txt";
  std::ofstream(file) << "text";
  const fs::path fifo = config.path() / "fifo";
  // A plain open of a FIFO for reading blocks until a writer comes, so this case also shows that
  // the program does not hang.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(config.path() / "ttyUSB9", ports / "com6");  // to nothing
  // The target is relative, so it is resolved in the link's own folder and leads back to the link
  // itself.
  fs::create_symlink("com7", ports / "com7");                     // to itself
  const std::string cable = " - check the cable";
  const std::string no_file = ": no device (No such file or directory)";
  const std::string not_tty = ": not a serial port (Inappropriate ioctl for device)";
  struct Case {
    std::string port;
    std::string message;
  };
  // A path is named as given. A name from the ports folder adds, in parentheses, where it leads:
  // com6 shows its missing target, com7 the link itself. COM7 keeps the case it was typed in.
  const Case cases[] = {
      {file.string(), "Port " + file.string() + not_tty},
      {config.path().string(),
       "Port " + config.path().string() + ": not a serial port (Is a directory)"},
      {"/dev/null", "Port /dev/null" + not_tty},
      {fifo.string(), "Port " + fifo.string() + not_tty},
      {"com6", "Port com6 (" + (config.path() / "ttyUSB9").string() + ")" + no_file + cable +
                   " and the link " + (ports / "com6").string()},
      {"COM7", "Port COM7 (" + (ports / "com7").string() +
                   "): no device (Too many levels of symbolic links)" + cable + " and the link " +
                   (ports / "com7").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    const CliResult result = RunWithPort(c.port, config.path());
    EXPECT_EQ(result.status, 0) << result.err;
    const auto lines = result.Lines();
    // One line for the message and one for the status: a failed open is told once and does not end
    // the script.
    ASSERT_EQ(lines.size(), 2u) << result.out;
    EXPECT_EQ(lines[0], JsonLine({{"message", c.message}}));
    EXPECT_EQ(lines[1]["panels"][0], "Send Bytes:0");
  }
  // What the program refused must stay as it was: the FIFO not replaced, the text file not written
  // to.
  EXPECT_TRUE(fs::is_fifo(fifo));
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "text");
}

TEST(PortOpenEndToEnd, ALinkWrittenInUpperCaseIsFoundForItsName) {
  SimProcess simulator(DATALOGGER_SIM);
  ASSERT_TRUE(simulator.running());
  TempDir config;
  const fs::path ports = config.path() / "datalogger" / "ports";
  fs::create_directories(ports);
  // File names on Linux are normally case-sensitive, so a direct open of com5 would miss this
  // link; the name has to be matched without regard to case.
  fs::create_symlink(simulator.slave_path(), ports / "COM5");
  for (const std::string port : {"", "com5", "COM5"}) {
    SCOPED_TRACE(port);
    const CliResult result = RunWithPort(port, config.path());
    EXPECT_EQ(result.status, 0) << result.err;
    const auto lines = result.Lines();
    ASSERT_EQ(lines.size(), 1u) << result.out;
    EXPECT_EQ(lines[0]["panels"][0], "Send Bytes:26");
  }
  // Stopped first, so that the frame log no longer grows when it is counted: one frame for each of
  // the three runs.
  EXPECT_EQ(simulator.Stop(), 0);
  EXPECT_EQ(simulator.Frames().size(), 3u);
}

}  // namespace
