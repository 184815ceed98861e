// The firmware and probe-config subcommands on the window model, with the
// simulated device on the in-memory line.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli_fixture.h"
#include "probe/probe_image.h"
#include "support/form_fixture.h"
#include "support/temp_dir.h"

namespace {

// Drives the firmware and probe-config subcommands through CliFixture, which joins a simulated
// device, a recorded port and a scratch folder. Each test arranges the device or a file, calls Run
// with the subcommand and its words, then compares the exit status, the two output streams and
// what reached the device. Status 1 stands for a run that failed and 2 for words that do not form
// a command. Where a command must stop early, an empty event list on the port proves that the line
// was not touched.
const std::string kGoodFile =
    ":10000000000102030405060708090A0B0C0D0E0F78\r\n:04001000DEADBEEFB4\r\n:00000001FF\r\n";

using testing_support::CliFixture;

TEST(FirmwareSubcommand, FlashSucceedsOnlyAfterDownloadSuccessfull) {
  CliFixture f;
  const std::string file = f.dir.Write("prog.hex", kGoodFile);
  // The third argument makes the run behave as on a terminal, which is what brings the progress
  // text into the error stream.
  EXPECT_EQ(f.Run("firmware", {"flash", file}, true), 0);
  EXPECT_EQ(f.out.str(), "Download successfull\n");
  // Each progress text ends in a bare carriage return, so the next one overwrites it; the message
  // box's JSON follows the last one directly.
  EXPECT_NE(f.err.str().find("line 1 of 4\rline 2 of 4\rline 3 of 4\r{\"message\":"),
            std::string::npos);
  EXPECT_EQ(f.device->bootloader.program.size(), 3u);
}

TEST(FirmwareSubcommand, FlashFailsWithoutDownloadSuccessfull) {
  struct Case {
    std::size_t line;
    std::uint8_t answer;
    const char* message;
  };
  // 0x11 to the very end: the file is done, yet the bootloader never said so.
  for (const Case& c : {Case{4, 0x11, "did not complete"}, Case{2, 'E', "Checksum Error"}}) {
    // A new fixture for each case keeps the fault settings and the collected output of one case
    // out of the next.
    CliFixture f;
    const std::string file = f.dir.Write("prog.hex", kGoodFile);
    f.device->bootloader.accept_end_record = true;
    f.device->bootloader.fault_line = c.line;
    f.device->bootloader.fault_answer = c.answer;
    EXPECT_EQ(f.Run("firmware", {"flash", file}), 1);
    EXPECT_EQ(f.out.str(), "");
    EXPECT_NE(f.err.str().find(c.message), std::string::npos) << f.err.str();
    EXPECT_EQ(f.err.str().find("line 1 of"), std::string::npos);  // not a terminal: no progress
  }
}

TEST(FirmwareSubcommand, FlashOfABadFileSendsNothing) {
  CliFixture f;
  const std::string file = f.dir.Write("bad.hex", "hello\r\n");
  EXPECT_EQ(f.Run("firmware", {"flash", file}), 1);
  EXPECT_NE(f.err.str().find("line 1 is not an Intel HEX record"), std::string::npos);
  // The whole run must fail on the file's contents before the port sees any event, so a bad file
  // cannot leave a device half programmed.
  EXPECT_TRUE(f.port->Events().empty());
}

TEST(FirmwareSubcommand, FlashAddressesTheChosenDevice) {
  CliFixture f;
  f.device->address = 17;
  const std::string file = f.dir.Write("prog.hex", kGoodFile);
  EXPECT_EQ(f.Run("firmware", {"flash", file, "--address", "17"}), 0);
  EXPECT_EQ(f.device->bootloader.entries, 1);
  // 256 is one more than a byte can hold. It is a well-formed command with an unusable value,
  // hence status 1 and not the usage status 2.
  EXPECT_EQ(f.Run("firmware", {"flash", file, "--address", "256"}), 1);
}

TEST(FirmwareSubcommand, VersionPrintsTheBootloadersText) {
  CliFixture f;
  EXPECT_EQ(f.Run("firmware", {"version"}), 0);
  EXPECT_EQ(f.out.str(), "B2.04\n");
  // The same fixture goes on with a device that no longer answers; the version text of the first
  // run is still in the output stream, so only the error stream is looked at.
  f.device->faults.silent = true;
  EXPECT_EQ(f.Run("firmware", {"version"}), 1);
  EXPECT_NE(f.err.str().find("no version answer"), std::string::npos);
}

TEST(FirmwareSubcommand, WrongWordsGiveTheUsage) {
  CliFixture f;
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"flash"}, {"version", "x"}, {"erase"}, {"flash", "a", "--fast"}})
    EXPECT_EQ(f.Run("firmware", args), 2);
  // An address after load is refused because load takes it from the file itself, while save
  // accepts one.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"save"}, {"load", "a", "--address", "3"}, {"print", "a"}})
    EXPECT_EQ(f.Run("probe-config", args), 2);
  EXPECT_TRUE(f.port->Events().empty());
}

TEST(ProbeConfigSubcommand, SaveThenLoadInAFreshWindow) {
  CliFixture f;
  f.device->address = 17;
  EXPECT_EQ(f.Run("probe-config", {"save", "probe.cfg", "--address", "17"}), 0);
  EXPECT_EQ(f.out.str(), "saved probe.cfg: address 17\n");
  const std::string saved = f.dir.Read("probe.cfg");
  // One address byte and 250 characters of probe image make 251. The check has to stop the test on
  // a mismatch, since substr(1) below throws on an empty string.
  ASSERT_EQ(saved.size(), 251u);
  EXPECT_EQ(saved[0], '\x11');
  EXPECT_EQ(saved.substr(1), probe::ProbeImageText(f.device->probe.record));

  // The second fixture's device keeps its default address, so the 17 printed after loading can
  // come only from the file's first byte, 0x11.
  CliFixture fresh;
  fresh.dir.Write("probe.cfg", saved);
  EXPECT_EQ(fresh.Run("probe-config", {"load", "probe.cfg"}), 0);
  EXPECT_EQ(fresh.out.str(), "loaded probe.cfg\naddress: 17\nModbus address: 100\n");
  EXPECT_TRUE(fresh.port->Events().empty());  // nothing sent
}

TEST(ProbeConfigSubcommand, FailuresGiveANonZeroStatus) {
  CliFixture f;
  f.device->faults.silent = true;
  EXPECT_EQ(f.Run("probe-config", {"save", "probe.cfg"}), 1);
  EXPECT_NE(f.err.str().find("no probe record"), std::string::npos);
  // A save without an answer must not leave an empty or partial file behind.
  EXPECT_FALSE(std::filesystem::exists(f.dir.path() / "probe.cfg"));
  // The literal is in two pieces because a hex escape takes in every hex digit that follows:
  // written as one, the digits 0102 would become part of the escape. The file is 5 bytes long.
  f.dir.Write("short.cfg",
              "\x11"
              "0102");
  EXPECT_EQ(f.Run("probe-config", {"load", "short.cfg"}), 1);
  EXPECT_NE(f.err.str().find("too short for a configuration file"), std::string::npos);
}

TEST(FileSubcommands, ADeviceIsNoFileAndIsRefusedBeforeAnythingIsSent) {
  const std::vector<std::vector<std::string>> commands = {{"probe-config", "load", "/dev/zero"},
                                                          {"firmware", "flash", "/dev/zero"}};
  for (const auto& command : commands) {
    CliFixture f;
    // The first word is the subcommand and the rest are its arguments. Reading /dev/zero to its
    // end would not finish, so the refusal must come before the contents are read.
    EXPECT_EQ(f.Run(command[0], {command.begin() + 1, command.end()}), 1) << command[0];
    EXPECT_NE(f.err.str().find("Cannot open the file /dev/zero: it is not a regular file"),
              std::string::npos)
        << f.err.str();
    EXPECT_TRUE(f.port->Events().empty()) << command[0];
  }
}

}  // namespace
