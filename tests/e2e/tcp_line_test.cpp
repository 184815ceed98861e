// datalogger-cli over a TCP line: datalogger-sim's pseudo-terminal behind
// socat, which offers it on 127.0.0.1 as a serial device server in raw TCP
// mode offers its serial line. What comes over the network is what comes
// over the pseudo-terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive.h"
#include "sim/sim_flash.h"
#include "support/e2e.h"
#include "support/measurement_file_model.h"
#include "support/tcp_server.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Args;
using testing_support::CliResult;
using testing_support::CliRun;
using testing_support::FirstLine;
using testing_support::RunCli;
using testing_support::SimProcess;
using testing_support::TcpBridge;
using testing_support::TempDir;

// Runs the same command once on the pseudo-terminal and once through the bridge, then holds the
// two results against each other. The bridge is built on the simulator's slave path, so the
// simulator must be running first.
TEST(TcpLine, SearchAndDownloadGiveWhatThePseudoTerminalGives) {
  SimProcess simulator(DATALOGGER_SIM);
  ASSERT_TRUE(simulator.running());
  const TcpBridge bridge(simulator.slave_path());
  ASSERT_FALSE(bridge.location().empty());

  const CliResult direct =
      RunCli(DATALOGGER_CLI, Args({"--port", simulator.slave_path(), "search"}));
  // Starts only after the direct run has returned its result, so the two runs never talk to the
  // one simulator at the same time.
  const CliResult networked = RunCli(DATALOGGER_CLI, Args({"--port", bridge.location(), "search"}));
  EXPECT_EQ(direct.status, 0) << direct.err;
  EXPECT_NE(direct.out.find("selected: T12345FE"), std::string::npos) << direct.out;
  // The direct run is the yardstick here, error text included: one extra word about the network in
  // either stream fails the test.
  EXPECT_EQ(networked.status, direct.status) << networked.err;
  EXPECT_EQ(networked.out, direct.out);
  EXPECT_EQ(networked.err, direct.err);

  // Series 0 of the model is also the series that "download 0" asks for below, so the expected
  // file is worked out without the program under test.
  const sim::SimSeries series = sim::FiveQuantitySeries(0);
  const std::string expected = testing_support::ExpectedMeasurementFile(
      series.masks, {&series}, logger::DisplayMode::moisture);
  for (const std::string& location : {simulator.slave_path(), bridge.location()}) {
    SCOPED_TRACE(location);
    // A new folder for each pass, so the file from the first line cannot stand in for the one the
    // second line has to write.
    TempDir folder;
    const CliResult result =
        RunCli(DATALOGGER_CLI,
               Args({"--port", location, "download", "0", "--output", folder.path().string()}));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("read successful"), std::string::npos) << result.err;
    // The first line of standard output is taken as the path of the written file.
    const fs::path file = FirstLine(result.out);
    EXPECT_EQ(file.parent_path(), folder.path());
    EXPECT_EQ(testing_support::FileContents(file.string()), expected);
  }
}

TEST(TcpLine, APortNameLinkedToATcpLocationOpensThatLine) {
  SimProcess simulator(DATALOGGER_SIM);
  ASSERT_TRUE(simulator.running());
  const TcpBridge bridge(simulator.slave_path());
  ASSERT_FALSE(bridge.location().empty());
  TempDir config;
  fs::create_directories(config.path() / "datalogger" / "ports");
  // The link's target is the location text itself, not a file that exists; a symbolic link may
  // dangle, so creating it succeeds.
  fs::create_symlink(bridge.location(), config.path() / "datalogger" / "ports" / "com5");
  // No --port is given, so the search can reach the simulator only through the link com5 found
  // under XDG_CONFIG_HOME.
  CliRun run = Args({"search"});
  run.env = {{"XDG_CONFIG_HOME", config.path().string()}};
  const CliResult result = RunCli(DATALOGGER_CLI, run);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("selected: T12345FE"), std::string::npos) << result.out;
}

// A server that answers every frame with bytes of every value: they pass
// the line as they are, and the decoders turn them down.
TEST(TcpLine, JunkFromTheServerIsRejectedByTheDecoders) {
  // 512 bytes: the values 0 to 255 in order, twice over.
  std::string junk;
  for (int round = 0; round < 2; ++round)
    for (int b = 0; b < 256; ++b) junk.push_back(static_cast<char>(b));
  struct Case {
    const char* command;
    const char* message;
  };
  const Case cases[] = {{"search", "Error address"}, {"state", "Memory error - try later"}};
  const testing_support::TcpTestServer server;
  std::thread device([&] {
    // One connection is served for each command in the table, so the thread ends by itself after
    // the last one. Each peer is answered until a receive comes back empty.
    for (std::size_t run = 0; run < std::size(cases); ++run) {
      const testing_support::TcpPeer peer = server.Accept();
      if (!peer.ok()) return;
      while (!peer.ReceiveSome().empty()) peer.Send(junk);
    }
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const CliResult result = RunCli(DATALOGGER_CLI, Args({"--port", server.Location(), c.command}));
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // A std::thread that is still joinable when destroyed ends the whole process. The checks in the
  // loop are EXPECT, which do not return early, so this line is reached even when one of them
  // fails.
  device.join();
}

// A line that gives nothing but noise (random bytes, or a station that
// echoes a text over and over) holds no logger: sync finds none, and the
// archive gets no logger and no sync log entry.
TEST(TcpLine, NoiseOnTheLineIsNoLogger) {
  std::string random_bytes;
  std::uint32_t state = 12345;
  for (int i = 0; i < 4096; ++i) {
    state = state * 1103515245 + 12345;
    random_bytes.push_back(static_cast<char>(state >> 24));
  }
  // Bytes 7 and 8 of an entry as hex digits would give it an address.
  random_bytes.replace(0, 8, "\xf9\xa9\xfe\xe4?C4A");
  std::string echoed;
  while (echoed.size() < 4096) echoed += "-B-T1234";
  for (const std::string& noise : {random_bytes, echoed}) {
    const testing_support::TcpTestServer server;
    std::thread station([&] {
      const testing_support::TcpPeer peer = server.Accept();
      while (peer.ok() && !peer.ReceiveSome().empty()) peer.Send(noise);
    });
    TempDir folder;
    const fs::path archive = folder.path() / "archive.sqlite";
    const CliResult result = RunCli(
        DATALOGGER_CLI, Args({"--port", server.Location(), "sync", "--archive", archive.string()}));
    station.join();
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("no logger answered the search"), std::string::npos) << result.err;
    const auto store = archive::OpenArchive(archive.string(), {archive::Access::kRead});
    EXPECT_TRUE(store->ListSeries().empty());
    EXPECT_TRUE(store->SyncLog().empty());
  }
}

}  // namespace
