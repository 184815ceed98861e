// `datalogger-cli collect` against datalogger-sim: stations on
// pseudo-terminals and behind socat at once beside stations that are down,
// station files it refuses, an interrupted collect and the next one, two
// collectors of one logger into PostgreSQL, and the export of a synced
// series against the download of the same series.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "archive/archive.h"
#include "archive/postgres_server.h"
#include "sim/sim_flash.h"
#include "support/e2e.h"
#include "support/measurement_file_model.h"
#include "support/tcp_server.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CliResult;
using testing_support::CliRun;
using testing_support::JsonLine;
using testing_support::RunCli;
using testing_support::SimProcess;
using testing_support::TcpBridge;
using testing_support::TcpPeer;
using testing_support::TcpTestServer;
using testing_support::TempDir;

// The temporary stream is destroyed at the end of its statement, so the text is flushed and the
// file closed before the path is returned. The name is fixed: a second call with the same folder
// replaces the first file.
fs::path WriteStations(const fs::path& folder, const std::string& text) {
  const fs::path file = folder / "stations.toml";
  std::ofstream(file) << text;
  return file;
}

// An entry takes two lines and `more` begins on the third, which is where the line numbers in the
// expected error messages come from. `more` has to end with its own newline if another station
// follows it.
std::string Station(const std::string& port, const std::string& more = "") {
  return "[[station]]\nport = \"" + port + "\"\n" + more;
}

// The archive is passed on as plain text, so it may be a file path or a PostgreSQL URI. The hook
// gets the process id of the running CLI, which lets a test send it a signal.
CliResult Collect(const fs::path& stations, const std::string& archive, int limit_s = 120,
                  const std::function<void(pid_t)>& while_running = {}) {
  CliRun run;
  run.args = {"collect", stations.string(), "--archive", archive};
  return RunCli(DATALOGGER_CLI, run, limit_s, while_running);
}

// The output split into the series lines and the station lines that end it.
struct CollectLines {
  std::vector<JsonLine> series;
  std::vector<JsonLine> stations;
};

// A line with the key "station" is a station line, any other a series line. The order check does
// not end the split, so a series line that comes too late is still returned to the caller.
CollectLines Split(const CliResult& result) {
  CollectLines split;
  for (const JsonLine& line : result.Lines()) {
    if (line.contains("station")) {
      split.stations.push_back(line);
    } else {
      EXPECT_TRUE(split.stations.empty()) << "a series line after a station line: " << line.dump();
      split.series.push_back(line);
    }
  }
  return split;
}

// A serial device server whose line answers every request with bytes that
// are no reply at all.
class JunkServer {
 public:
  JunkServer()
      : worker_([this] {
          const TcpPeer peer = server_.Accept();
          if (!peer.ok()) return;
          while (!peer.ReceiveSome().empty()) peer.Send(std::string(40, '~'));
        }) {}
  // The worker uses server_, so it has to end before the members go. Destroying a std::thread that
  // is still joinable would also terminate the test program.
  ~JunkServer() { worker_.join(); }
  std::string Location() const { return server_.Location(); }

 private:
  // Declared before worker_ because members are built in this order: the thread may call Accept as
  // soon as it starts, and the server must exist by then.
  TcpTestServer server_;
  std::thread worker_;
};

// A recording logger of its own identity, some ten records a second.
SimProcess RecordingLogger(const std::string& entry) {
  // A record every 600 seconds on a clock that runs 6000 times as fast gives 6000 / 600 = 10
  // records a second.
  return SimProcess(DATALOGGER_SIM, {"--scenario", "empty", "--device", "254:" + entry,
                                     "--record-every", "600", "--clock-rate", "6000"});
}

TEST(Collect, EveryStationAtOnceAndThoseThatAreDownFailAlone) {
  SimProcess pty_a = RecordingLogger("T0000AFE");
  SimProcess pty_b = RecordingLogger("T0000BFE");
  SimProcess tcp_c = RecordingLogger("T0000CFE");
  SimProcess tcp_d = RecordingLogger("T0000DFE");
  for (const SimProcess* s : {&pty_a, &pty_b, &tcp_c, &tcp_d}) ASSERT_TRUE(s->running());
  const TcpBridge bridge_c(tcp_c.slave_path());
  const TcpBridge bridge_d(tcp_d.slave_path());
  const TcpTestServer refusing(false);
  const TcpTestServer silent;  // takes the connection, never answers
  const JunkServer junk;

  struct Expected {
    std::string port;
    std::string logger;  // of an up station
    std::string error;   // of a station that is down: the start of its error
  };
  const std::vector<Expected> stations = {
      {pty_a.slave_path(), "T0000AFE", ""},
      {"/dev/datalogger-test-nothing-here", "",
       "Port /dev/datalogger-test-nothing-here: no device"},
      {bridge_c.location(), "T0000CFE", ""},
      {refusing.Location(), "", "Port " + refusing.Location() + ": no device (Connection refused)"},
      {pty_b.slave_path(), "T0000BFE", ""},
      {silent.Location(), "", "no logger answered the search"},
      {bridge_d.location(), "T0000DFE", ""},
      {junk.Location(), "", "no logger answered the search"},
  };
  TempDir folder;
  std::string text;
  for (const Expected& s : stations) text += Station(s.port);
  const fs::path archive = folder.path() / "archive.sqlite";
  for (const SimProcess* s : {&pty_a, &pty_b, &tcp_c, &tcp_d})  // some records on each logger
    ASSERT_TRUE(testing_support::WaitForRecords(DATALOGGER_CLI, s->slave_path(), 3));

  const CliResult result = Collect(WriteStations(folder.path(), text), archive.string());

  EXPECT_EQ(result.status, 1) << result.err;
  const CollectLines lines = Split(result);
  std::map<std::string, JsonLine> series_of_port;
  for (const JsonLine& line : lines.series) {
    EXPECT_TRUE(series_of_port.emplace(line["port"].get<std::string>(), line).second)
        << line.dump();
  }
  ASSERT_EQ(lines.stations.size(), stations.size());
  const auto store = archive::OpenArchive(archive.string(), {archive::Access::kRead});
  for (std::size_t i = 0; i < stations.size(); ++i) {
    const Expected& s = stations[i];
    SCOPED_TRACE(s.port);
    const JsonLine& line = lines.stations[i];
    EXPECT_EQ(line["station"], s.port);
    EXPECT_EQ(line["complete"], s.error.empty()) << line.dump();
    if (!s.error.empty()) {
      EXPECT_TRUE(line["error"].get<std::string>().starts_with(s.error)) << line.dump();
      EXPECT_NE(result.err.find("datalogger-cli: collect: station " + s.port + ": " + s.error),
                std::string::npos)
          << result.err;
      EXPECT_FALSE(series_of_port.contains(s.port));
      continue;
    }
    EXPECT_FALSE(line.contains("error"));
    ASSERT_TRUE(series_of_port.contains(s.port));
    const JsonLine& series = series_of_port.at(s.port);
    EXPECT_EQ(series["logger"], s.logger);
    EXPECT_TRUE(series["complete"].get<bool>()) << series.dump();
    EXPECT_GT(series["records_new"].get<int>(), 0);
    const auto stored = store->GetSeries(series["series"].get<archive::SeriesId>());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->key.logger, s.logger);
    EXPECT_EQ(stored->records, series["records_total"].get<std::uint64_t>());
  }
  EXPECT_EQ(store->ListSeries().size(), 4u);
}

// A station that cannot be reached (its port missing, its device server
// silent) is a failed visit of each logger it names or the archive knows
// at it: `status` tells them failing at once, with the station's cause, in
// JSON and in the Prometheus text format.
TEST(Collect, AStationThatCannotBeReachedFailsEachOfItsLoggersAtOnce) {
  SimProcess simulator = RecordingLogger("T0000AFE");
  ASSERT_TRUE(simulator.running());
  const TcpTestServer silent;  // takes the connection, never answers
  TempDir folder;
  const std::string archive = (folder.path() / "archive.sqlite").string();
  const CliResult reached = Collect(
      WriteStations(folder.path(), Station(simulator.slave_path(), "name = \"Hut\"\n")), archive);
  ASSERT_EQ(reached.status, 0) << reached.err;

  // Address 254 is the entry T0000AFE the archive knows at the hut.
  const std::string missing = "/dev/datalogger-test-nothing-here";
  const CliResult unreached = Collect(
      WriteStations(folder.path(),
                    Station(missing,
                            "name = \"Hut\"\n[[station.logger]]\naddress = 254\n"
                            "[[station.logger]]\nentry = \"T0000BFE\"\n"
                            "[[station.logger]]\naddress = 11\n") +
                        Station(silent.Location(),
                                "name = \"Shed\"\n[[station.logger]]\nentry = \"T0000CFE\"\n")),
      archive);
  EXPECT_EQ(unreached.status, 1) << unreached.err;

  const CliResult status = RunCli(DATALOGGER_CLI, {{"status", "--archive", archive}, "", {}});
  EXPECT_EQ(status.status, 1) << status.err;
  std::map<std::string, JsonLine> by_logger;
  for (const JsonLine& line : status.Lines()) by_logger[line["logger"].get<std::string>()] = line;
  struct Failing {
    const char* logger;
    const char* station;
    std::string error;
  };
  const Failing failing[] = {{"T0000AFE", "Hut", "Port " + missing + ": no device"},
                             {"T0000BFE", "Hut", "Port " + missing + ": no device"},
                             {"address-11", "Hut", "Port " + missing + ": no device"},
                             {"T0000CFE", "Shed", "no logger answered the search"}};
  EXPECT_EQ(by_logger.size(), std::size(failing)) << status.out;
  for (const Failing& f : failing) {
    SCOPED_TRACE(f.logger);
    ASSERT_TRUE(by_logger.contains(f.logger)) << status.out;
    const JsonLine& line = by_logger.at(f.logger);
    EXPECT_EQ(line["station"], f.station);
    EXPECT_EQ(line["state"], "failing");
    EXPECT_EQ(line["failed_visits"], 1);
    EXPECT_TRUE(line["error"].get<std::string>().starts_with(f.error)) << line.dump();
  }

  const CliResult metrics = RunCli(
      DATALOGGER_CLI, {{"status", "--archive", archive, "--format", "prometheus"}, "", {}});
  EXPECT_EQ(metrics.status, 1) << metrics.err;
  for (const Failing& f : failing) {
    EXPECT_NE(metrics.out.find(std::string("datalogger_logger_state{station=\"") + f.station +
                               "\",logger=\"" + f.logger + "\"} 2\n"),
              std::string::npos)
        << metrics.out;
  }
}

// A station file it cannot take: exit status 2, every fault named by its
// line, nothing on standard output and nothing sent to any port.
TEST(Collect, RefusesAStationFileThatDoesNotParse) {
  SimProcess simulator(DATALOGGER_SIM);
  ASSERT_TRUE(simulator.running());
  TempDir folder;
  // The ports folder of this run: com5 and com6 both lead to the simulator.
  const fs::path ports = folder.path() / "config" / "datalogger" / "ports";
  fs::create_directories(ports);
  fs::create_symlink(simulator.slave_path(), ports / "com5");
  fs::create_symlink(simulator.slave_path(), ports / "com6");
  struct Case {
    const char* name;
    std::string text;  // none: no station file at all, or the one `make` makes
    std::string message;
    std::function<void(const fs::path&)> make = {};
  };
  const std::vector<Case> cases = {
      {"an unknown key", Station(simulator.slave_path(), "adresses = [254]\n"),
       "stations.toml:3: station 1 (" + simulator.slave_path() + "): unknown key 'adresses'"},
      {"a station without port",
       Station(simulator.slave_path()) + "[[station]]\naddresses = [11]\n",
       "stations.toml:3: station 2 has no port"},
      {"two names of one line", Station("com5") + Station("com6"),
       "stations.toml:3: station 2 (com6): the same line as station 1 (com5) at line 1 (" +
           simulator.slave_path() + ")"},
      {"a name and its device", Station("com5") + Station(simulator.slave_path()),
       "stations.toml:3: station 2 (" + simulator.slave_path() +
           "): the same line as station 1 (com5)"},
      {"a bad TCP location", Station("tcp://127.0.0.1"), "is not tcp://HOST:PORT"},
      {"not TOML", "[[station]\n", "stations.toml:1: not a TOML file: "},
      {"no file", "",
       "the station file " + (folder.path() / "stations.toml").string() + ": No such file"},
      // A device, a FIFO or a folder is never read: /dev/zero would never
      // end, a FIFO waits for its writer.
      {"a device", "", "stations.toml: it is not a regular file",
       [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"a FIFO", "", "stations.toml: it is not a regular file",
       [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"a folder", "", "stations.toml: it is a folder",
       [](const fs::path& p) { fs::create_directory(p); }},
      {"over 1 MiB", "", "stations.toml: it is larger than 1 MiB",
       [](const fs::path& p) {
         std::ofstream(p) << Station("/dev/ttyUSB0") << std::string(1024 * 1024, '#') << '\n';
       }},
      // A NUL would end the path the system opens; a newline splits lines.
      {"a NUL in a port",
       "[[station]]\nport = \"/dev/tty\\u0000X\"\n",
       "stations.toml:2: station 1: port holds the control character 0x00",
       {}},
      {"a newline in a port",
       "[[station]]\nport = \"/dev/ttyUSB0\\nX\"\n",
       "port holds the control character 0x0A",
       {}},
      {"a line delay out of range", Station(simulator.slave_path(), "line_delay_ms = -1\n"),
       "line_delay_ms must be a whole number of milliseconds from 0 to 60000"},
      // An installation cannot hold from a time still to come.
      {"an installation after the collect",
       Station(simulator.slave_path(),
               "[[station.logger]]\naddress = 254\nsince = \"2999-01-01T00:00:00Z\"\n"),
       "stations.toml:3: station 1 (" + simulator.slave_path() +
           "): logger at line 3: since 2999-01-01T00:00:00Z is after this sync's time "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder.path() / "stations.toml");
    if (!c.text.empty()) WriteStations(folder.path(), c.text);
    if (c.make) c.make(folder.path() / "stations.toml");
    CliRun run;
    run.args = {"collect", (folder.path() / "stations.toml").string(), "--archive",
                (folder.path() / "archive.sqlite").string()};
    run.env = {{"XDG_CONFIG_HOME", (folder.path() / "config").string()}};
    const CliResult result = RunCli(DATALOGGER_CLI, run);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  EXPECT_TRUE(simulator.Frames().empty());
  EXPECT_FALSE(fs::exists(folder.path() / "archive.sqlite"));
}

// SIGINT stops every station after its block under way; what they read is
// kept, and the next collect goes on from there to the end.
TEST(Collect, AnInterruptStopsEveryStationAndTheNextCollectGoesOn) {
  SimProcess first(DATALOGGER_SIM, {"--pace"});
  SimProcess second(DATALOGGER_SIM, {"--pace"});
  ASSERT_TRUE(first.running() && second.running());
  TempDir folder;
  const std::string archive_of_second = (folder.path() / "second.sqlite").string();
  const fs::path stations = WriteStations(
      folder.path(), Station(first.slave_path()) +
                         Station(second.slave_path(), "archive = \"" + archive_of_second + "\"\n"));
  const std::string archive_of_first = (folder.path() / "first.sqlite").string();
  const auto blocks_asked = [](const SimProcess& s) {
    std::size_t n = 0;
    for (const auto& frame : s.Frames()) n += frame.command == "RR";
    return n;
  };
  const CliResult stopped = Collect(stations, archive_of_first, 120, [&](pid_t pid) {
    EXPECT_TRUE(testing_support::WaitUntil(
        [&] { return blocks_asked(first) >= 10 && blocks_asked(second) >= 10; }));
    kill(pid, SIGINT);
  });
  EXPECT_EQ(stopped.status, 130) << stopped.err;
  const CollectLines lines = Split(stopped);
  ASSERT_EQ(lines.series.size(), 2u);
  for (const JsonLine& series : lines.series) {
    EXPECT_EQ(series["error"], "cancelled") << series.dump();
    EXPECT_GT(series["records_new"].get<int>(), 0);
  }
  ASSERT_EQ(lines.stations.size(), 2u);
  for (const JsonLine& station : lines.stations) {
    EXPECT_EQ(station["complete"], false);
    EXPECT_EQ(station["error"], "T12345FE: cancelled");
  }

  SimProcess first_again(DATALOGGER_SIM);
  SimProcess second_again(DATALOGGER_SIM);
  const fs::path stations_again = WriteStations(
      folder.path(),
      Station(first_again.slave_path()) +
          Station(second_again.slave_path(), "archive = \"" + archive_of_second + "\"\n"));
  const CliResult resumed = Collect(stations_again, archive_of_first);
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  const std::size_t whole = sim::FiveQuantitySeries(0).records.size();
  for (const std::string& location : {archive_of_first, archive_of_second}) {
    SCOPED_TRACE(location);
    const auto store = archive::OpenArchive(location, {archive::Access::kRead});
    ASSERT_EQ(store->ListSeries().size(), 1u);
    EXPECT_EQ(store->ListSeries()[0].records, whole);
  }
}

// Two collectors reach the same logger at the same time (two lines to it,
// as two simulators of the same logger) and store into one PostgreSQL
// archive: each record once, in the one series.
TEST(Collect, TwoCollectorsOfOneLoggerStoreEachRecordOnceInPostgresql) {
  const std::optional<std::string> server = archive_test::TestServer();
  if (!server)
    GTEST_SKIP() << archive_test::kServerVariable
                 << " names no PostgreSQL server (scripts/test.sh starts one)";
  archive_test::Databases databases(*server);
  const std::string uri = databases.New();
  SimProcess line_a(DATALOGGER_SIM);
  SimProcess line_b(DATALOGGER_SIM);
  ASSERT_TRUE(line_a.running() && line_b.running());
  // Two folders, because WriteStations uses one fixed file name and the second file would replace
  // the first.
  TempDir folder_a, folder_b;
  const fs::path stations_a = WriteStations(folder_a.path(), Station(line_a.slave_path()));
  const fs::path stations_b = WriteStations(folder_b.path(), Station(line_b.slave_path()));

  // Each thread writes only its own result, and both are read after the joins, so no lock is
  // needed.
  CliResult a, b;
  std::thread collector_a([&] { a = Collect(stations_a, uri); });
  std::thread collector_b([&] { b = Collect(stations_b, uri); });
  collector_a.join();
  collector_b.join();

  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  const JsonLine line_of_a = Split(a).series.at(0);
  const JsonLine line_of_b = Split(b).series.at(0);
  EXPECT_EQ(line_of_a["series"], line_of_b["series"]);
  // If one collector stored 300 new records, the other must report exactly the remainder. A record
  // counted as new by both would push the sum above the size of the series.
  const sim::SimSeries newest = sim::FiveQuantitySeries(0);
  // Each record was new to one of them.
  EXPECT_EQ(
      line_of_a["records_new"].get<std::size_t>() + line_of_b["records_new"].get<std::size_t>(),
      newest.records.size());
  const auto store = archive::OpenArchive(uri, {archive::Access::kRead});
  const auto series = store->ListSeries();
  ASSERT_EQ(series.size(), 1u);
  EXPECT_EQ(series[0].records, newest.records.size());
  // The times are compared one by one because a matching count could still hide one record missing
  // and another stored twice.
  std::vector<std::uint32_t> times;
  store->ForEachRecord(series[0].id, {},
                       [&](const archive::RecordView& r) { times.push_back(r.time); });
  std::vector<std::uint32_t> expected;
  for (const auto& record : newest.records) expected.push_back(record.time);
  EXPECT_EQ(times, expected);
}

// The export of a synced series is the file that the download of the same
// series writes, byte for byte.
TEST(Collect, TheExportOfASyncedSeriesIsItsDownload) {
  SimProcess simulator(DATALOGGER_SIM);
  ASSERT_TRUE(simulator.running());
  TempDir folder;
  const std::string archive = (folder.path() / "archive.sqlite").string();
  const CliResult synced = RunCli(
      DATALOGGER_CLI, {{"--port", simulator.slave_path(), "sync", "--archive", archive}, "", {}});
  ASSERT_EQ(synced.status, 0) << synced.err;
  // The export takes the id that the archive gave the series, while the download below takes 0,
  // the logger's own number for the same series.
  const std::string series =
      std::to_string(synced.Lines().at(0)["series"].get<archive::SeriesId>());
  // Separate folders keep the second file from landing on the first if both commands choose the
  // same name.
  fs::create_directory(folder.path() / "export");
  fs::create_directory(folder.path() / "download");

  const CliResult exported =
      RunCli(DATALOGGER_CLI, {{"export", series, "--archive", archive, "--format", "measurement",
                               "--output", (folder.path() / "export").string()},
                              "",
                              {}});
  const CliResult downloaded =
      RunCli(DATALOGGER_CLI, {{"--port", simulator.slave_path(), "download", "0", "--output",
                               (folder.path() / "download").string()},
                              "",
                              {}});

  ASSERT_EQ(exported.status, 0) << exported.err;
  ASSERT_EQ(downloaded.status, 0) << downloaded.err;
  // The first line of standard output is the path of the file written.
  const std::string export_file = exported.out.substr(0, exported.out.find('\n'));
  const std::string download_file = downloaded.out.substr(0, downloaded.out.find('\n'));
  const std::string export_text = testing_support::FileContents(export_file);
  // Two empty or cut-off files could also be equal, so the size is checked before the comparison
  // means anything.
  EXPECT_GT(export_text.size(), 10000u);
  EXPECT_TRUE(export_text == testing_support::FileContents(download_file))
      << export_file << " and " << download_file << " differ";
}

}  // namespace
