// `datalogger-cli sync` against datalogger-sim over a pseudo-terminal:
// what a second sync reads (counted on the simulator's frame log), syncs
// broken by a vanished device or a killed program and then resumed, and a
// ring that wraps over the series the archive holds.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "archive/archive.h"
#include "archive/postgres_server.h"
#include "logger/flash_block.h"
#include "support/e2e.h"
#include "support/measurement_file_model.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing_support::CliResult;
using testing_support::CliRun;
using testing_support::FirstLine;
using testing_support::JsonLine;
using testing_support::RunCli;
using testing_support::SimProcess;
using testing_support::TempDir;

constexpr std::size_t kLength = 15;       // words of the demo's five-quantity records
constexpr std::size_t kPerSector = 2184;  // of them in a sector

CliResult Sync(const SimProcess& simulator, const fs::path& archive,
               std::vector<std::string> more = {}) {
  CliRun run;
  run.args = {"--port", simulator.slave_path(), "sync", "--archive", archive.string()};
  run.args.insert(run.args.end(), more.begin(), more.end());
  return RunCli(DATALOGGER_CLI, run, 120);
}

// The block requests in the frame log from frame `from` on, as sector * 256 + block.
std::vector<int> BlockRequests(const SimProcess& simulator, std::size_t from = 0) {
  std::vector<int> blocks;
  const auto frames = simulator.Frames();
  for (std::size_t i = from; i < frames.size(); ++i) {
    if (frames[i].command != "RR" || frames[i].payload.size() != 4) continue;
    blocks.push_back(std::stoi(frames[i].payload, nullptr, 16));
  }
  return blocks;
}

// Where record i of the demo's newest series (from sector 0) begins.
int BlockOfRecord(std::size_t i) {
  const std::size_t word = logger::kFirstRecordWord + kLength * (i % kPerSector);
  return static_cast<int>((i / kPerSector) * 256 + word / logger::kBlockWords);
}

// Everything the archive holds but its sync log, as text.
std::string ArchiveText(const fs::path& location) {
  const auto store = archive::OpenArchive(location.string(), {archive::Access::kRead});
  std::ostringstream text;
  for (const archive::SeriesInfo& s : store->ListSeries()) {
    text << "series " << s.id << ' ' << s.key.logger << ' ' << int{s.key.first_sector} << ' '
         << s.key.first_time << " records " << s.records;
    if (const auto p = store->GetPosition(s.id))
      text << " at " << int{p->sector} << '/' << int{p->block} << ' ' << p->records << ' '
           << p->last_time;
    text << '\n';
    store->ForEachRecord(s.id, {}, [&](const archive::RecordView& r) {
      text << r.time;
      for (std::uint16_t w : r.words) text << ' ' << w;
      text << '\n';
    });
  }
  return text.str();
}

std::size_t StoredRecords(const fs::path& location, archive::SeriesId series) {
  const auto store = archive::OpenArchive(location.string(), {archive::Access::kRead});
  const auto info = store->GetSeries(series);
  return info ? info->records : 0;
}

// datalogger-cli running on its own, its output into files, for signals.
class RunningCli {
 public:
  explicit RunningCli(std::vector<std::string> args) {
    args.insert(args.begin(), DATALOGGER_CLI);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (dir_.path() / "out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir_.path() / "err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~RunningCli() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  void Signal(int number) const { kill(pid_, number); }
  // The exit status; -1 when a signal ended it.
  int Wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The whole lines written so far; one still being written is left out.
  std::vector<JsonLine> Lines() const {
    std::ifstream in(dir_.path() / "out");
    std::vector<JsonLine> lines;
    for (std::string line; std::getline(in, line) && !in.eof();)
      lines.push_back(JsonLine::parse(line));
    return lines;
  }

 private:
  TempDir dir_;
  pid_t pid_ = -1;
};

TEST(Sync, ASecondSyncReadsOnlyTheBlocksOfTheNewRecordsAndTheFewToPlaceAndCheckThem) {
  // Ten records a second on the logger's clock.
  SimProcess simulator(DATALOGGER_SIM, {"--record-every", "600", "--clock-rate", "6000"});
  ASSERT_TRUE(simulator.running());
  TempDir folder;
  const fs::path archive = folder.path() / "archive.sqlite";
  const CliResult first = Sync(simulator, archive);
  ASSERT_EQ(first.status, 0) << first.err;
  const JsonLine before = first.Lines().at(0);
  ASSERT_TRUE(before["complete"].get<bool>());
  const auto taken = testing_support::MeasurementNumber(DATALOGGER_CLI, simulator.slave_path());
  ASSERT_TRUE(taken);
  ASSERT_TRUE(testing_support::WaitForRecords(DATALOGGER_CLI, simulator.slave_path(), *taken + 20));

  const std::size_t frames_before = simulator.Frames().size();
  const CliResult second = Sync(simulator, archive);

  ASSERT_EQ(second.status, 0) << second.err;
  const auto lines = second.Lines();
  ASSERT_EQ(lines.size(), 1u);
  const JsonLine& after = lines[0];
  EXPECT_EQ(after["series"], before["series"]);
  EXPECT_EQ(after["first_time"], before["first_time"]);
  const auto total_before = before["records_total"].get<std::size_t>();
  const auto total_after = after["records_total"].get<std::size_t>();
  EXPECT_GT(after["records_new"].get<std::size_t>(), 0u);
  EXPECT_EQ(total_after, total_before + after["records_new"].get<std::size_t>());
  EXPECT_EQ(StoredRecords(archive, after["series"].get<archive::SeriesId>()), total_after);

  // Block 0 names the series, the last stored record's sector's block 0
  // gives the readout its header, then from the block where that record
  // begins on to the one where the data ends.
  const std::vector<int> asked = BlockRequests(simulator, frames_before);
  EXPECT_EQ(asked.size(), after["blocks_read"].get<std::size_t>());
  const int last_stored = BlockOfRecord(total_before - 1);
  std::vector<int> expected{0, last_stored / 256 * 256};
  for (int b = last_stored; b <= BlockOfRecord(total_after); ++b) expected.push_back(b);
  EXPECT_EQ(asked, expected);
}

// ---- Broken syncs ----

// The archive of one unbroken sync of the demo logger's newest series.
const std::string& UnbrokenArchive() {
  static const std::string text = [] {
    SimProcess simulator(DATALOGGER_SIM);
    TempDir folder;
    const CliResult done = Sync(simulator, folder.path() / "a.sqlite");
    EXPECT_EQ(done.status, 0) << done.err;
    return ArchiveText(folder.path() / "a.sqlite");
  }();
  return text;
}

struct BreakCase {
  const char* name;
  std::vector<std::string> sim_args;
  // After some 150 block requests: whom to kill (none: the fault does it).
  enum { none, simulator, program } kill;
};

class BrokenSync : public ::testing::TestWithParam<BreakCase> {};

TEST_P(BrokenSync, ResumedGivesTheSameArchiveAsAnUnbrokenSync) {
  const BreakCase& c = GetParam();
  TempDir folder;
  const fs::path archive = folder.path() / "archive.sqlite";
  {
    SimProcess simulator(DATALOGGER_SIM, c.sim_args);
    ASSERT_TRUE(simulator.running());
    RunningCli sync({"--port", simulator.slave_path(), "sync", "--archive", archive.string()});
    if (c.kill != BreakCase::none) {
      ASSERT_TRUE(
          testing_support::WaitUntil([&] { return BlockRequests(simulator).size() >= 150; }));
      if (c.kill == BreakCase::simulator) kill(simulator.pid(), SIGKILL);
      if (c.kill == BreakCase::program) sync.Signal(SIGKILL);
    }
    const int status = sync.Wait();
    if (c.kill == BreakCase::program) {
      EXPECT_EQ(status, -1);
    } else {
      EXPECT_EQ(status, 1);
      const auto lines = sync.Lines();
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_FALSE(lines[0]["complete"].get<bool>());
      EXPECT_EQ(lines[0]["error"], "no answer");
      EXPECT_GT(lines[0]["records_new"].get<int>(), 0);
    }
  }
  SimProcess simulator(DATALOGGER_SIM);
  const CliResult resumed = Sync(simulator, archive);
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_TRUE(ArchiveText(archive) == UnbrokenArchive());
  // Only what the broken sync had not stored was read again (and the few to place it).
  EXPECT_LT(resumed.Lines().at(0)["blocks_read"].get<int>(), 352);
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenSync,
                         ::testing::Values(BreakCase{"DeviceVanishes",
                                                     {"--fault", "vanish-after-block=150"},
                                                     BreakCase::none},
                                           BreakCase{"SimulatorKilled", {}, BreakCase::simulator},
                                           BreakCase{"ProgramKilled", {}, BreakCase::program}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- A wrapped ring ----

// `state`'s line of series k: "k_x.xx% \tfirst sector S\tB blocks".
std::optional<int> FirstSectorOfSeries(const SimProcess& simulator, int k) {
  const CliResult state =
      RunCli(DATALOGGER_CLI, {{"--port", simulator.slave_path(), "state"}, "", {}});
  std::istringstream lines(state.out);
  const std::string prefix = std::to_string(k) + "_";
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find("first sector ");
    if (line.rfind(prefix, 0) == 0 && at != std::string::npos)
      return std::stoi(line.substr(at + 13));
  }
  return std::nullopt;
}

void Recording(const SimProcess& simulator, bool on) {
  const CliResult sent =
      RunCli(DATALOGGER_CLI, {{"--port", simulator.slave_path(), on ? "start" : "stop"}, "", {}});
  ASSERT_EQ(sent.status, 0) << sent.err;
}

TEST(Sync, ARingThatWrapsOverAStoredSeriesLeavesItWholeInTheArchive) {
  // Three thousand records a second, once recording goes on.
  SimProcess simulator(DATALOGGER_SIM, {"--record-every", "60", "--clock-rate", "180000"});
  ASSERT_TRUE(simulator.running());
  Recording(simulator, false);
  TempDir folder;
  const fs::path archive = folder.path() / "archive.sqlite";
  const CliResult first = Sync(simulator, archive, {"--all-series"});
  ASSERT_EQ(first.status, 0) << first.err;
  const auto before = first.Lines();
  ASSERT_EQ(before.size(), 2u);
  const JsonLine older = before[0];
  ASSERT_EQ(older["first_sector"], 29);
  const std::string older_records = ArchiveText(archive);

  // The newest series grows round the ring until it has erased the older
  // one's first sector.
  Recording(simulator, true);
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return FirstSectorOfSeries(simulator, 1).value_or(29) != 29; }, 60'000));
  Recording(simulator, false);

  // The older series first; then the newest is cut off (it has some
  // sixty thousand new records).
  RunningCli second(
      {"--port", simulator.slave_path(), "sync", "--archive", archive.string(), "--all-series"});
  // Cut off once it has stored some of the newest series' new records.
  const auto newest = before[1]["series"].get<archive::SeriesId>();
  ASSERT_TRUE(testing_support::WaitUntil([&] {
    return StoredRecords(archive, newest) > before[1]["records_total"].get<std::size_t>();
  }));
  second.Signal(SIGTERM);
  EXPECT_EQ(second.Wait(), 143);
  const auto lines = second.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()["error"], "cancelled");
  const bool older_listed = lines.size() == 2;
  if (older_listed) {
    // Still partly in the logger: the same series, nothing new, nothing twice.
    EXPECT_EQ(lines[0]["series"], older["series"]);
    EXPECT_EQ(lines[0]["first_sector"], 29);
    EXPECT_EQ(lines[0]["records_new"], 0);
    EXPECT_TRUE(lines[0]["complete"].get<bool>());
  }
  const auto store = archive::OpenArchive(archive.string(), {archive::Access::kRead});
  const auto series = store->ListSeries();
  ASSERT_EQ(series.size(), 2u);
  EXPECT_EQ(series[0].id, older["series"].get<archive::SeriesId>());
  EXPECT_EQ(series[0].records, older["records_total"].get<std::uint64_t>());
  EXPECT_EQ(series[1].id, before[1]["series"].get<archive::SeriesId>());
  // What the cut-off sync had read is kept.
  EXPECT_EQ(series[1].records, before[1]["records_total"].get<std::uint64_t>() +
                                   lines.back()["records_new"].get<std::uint64_t>());
  EXPECT_GT(lines.back()["records_new"].get<std::uint64_t>(), 0u);
  EXPECT_EQ(ArchiveText(archive).find(older_records.substr(0, older_records.find("series 2"))), 0u);
}

// ---- A clock set back while the logger records ----

struct ArchiveKind {
  const char* name;
  bool postgresql;  // else an SQLite file
};

class SetBackClock : public ::testing::TestWithParam<ArchiveKind> {};

// Twenty syncs while the logger records, its clock set back an hour on the
// way: the archive holds the records of the flash, each once, in its
// order, so that its export is the download of the series.
TEST_P(SetBackClock, TwentySyncsWhileItRecordsStoreTheFlashsRecordsOnceInItsOrder) {
  TempDir folder;
  std::string archive = (folder.path() / "archive.sqlite").string();
  std::optional<archive_test::Databases> databases;
  if (GetParam().postgresql) {
    const std::optional<std::string> server = archive_test::TestServer();
    if (!server)
      GTEST_SKIP() << archive_test::kServerVariable
                   << " names no PostgreSQL server (scripts/test.sh starts one)";
    databases.emplace(*server);
    archive = databases->New();
  }
  // A record with every frame the logger takes, whenever it comes: each
  // sync meets the same records on any machine, some seven new ones. The
  // clock goes back where a sync stops in a block that begins with the
  // first pass of the repeated hour and ends in its second.
  SimProcess simulator(DATALOGGER_SIM,
                       {"--record-every", "600", "--clock-per-frame", "600", "--clock-start",
                        "2006-04-08T09:00:00", "--clock-back-after", "450"});
  ASSERT_TRUE(simulator.running());
  archive::SeriesId series = 0;
  for (int i = 0; i < 20; ++i) {
    const CliResult synced = Sync(simulator, archive);
    ASSERT_EQ(synced.status, 0) << "sync " << i << ": " << synced.err;
    series = synced.Lines().at(0)["series"].get<archive::SeriesId>();
  }
  Recording(simulator, false);
  const CliResult last = Sync(simulator, archive);
  ASSERT_EQ(last.status, 0) << last.err;

  const CliResult exported =
      RunCli(DATALOGGER_CLI, {{"export", std::to_string(series), "--archive", archive, "--output",
                               (folder.path() / "archived.txt").string()},
                              "",
                              {}});
  fs::create_directory(folder.path() / "flash");
  const CliResult downloaded =
      RunCli(DATALOGGER_CLI, {{"--port", simulator.slave_path(), "download", "0", "--output",
                               (folder.path() / "flash").string()},
                              "",
                              {}});
  ASSERT_EQ(exported.status, 0) << exported.err;
  ASSERT_EQ(downloaded.status, 0) << downloaded.err;
  const std::string archived = testing_support::FileContents(FirstLine(exported.out));
  const std::string flash = testing_support::FileContents(FirstLine(downloaded.out));
  const auto rows = [](const std::string& text) { return std::ranges::count(text, '\n'); };
  EXPECT_GT(rows(flash), 3500);
  EXPECT_EQ(rows(archived), rows(flash));
  EXPECT_TRUE(archived == flash) << "the archive's records are not the flash's, in its order";
}

INSTANTIATE_TEST_SUITE_P(Archives, SetBackClock,
                         ::testing::Values(ArchiveKind{"sqlite", false},
                                           ArchiveKind{"postgresql", true}),
                         [](const auto& p) { return std::string(p.param.name); });

// Words it does not take, and an archive it cannot open: nothing on
// standard output, a message on standard error.
TEST(Sync, RefusesBadArgumentsAndAnArchiveItCannotOpen) {
  SimProcess simulator(DATALOGGER_SIM);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--retries", "-1"}, 2, "usage: datalogger-cli [--port PORT] sync"},
      {{"--retries"}, 2, "--retries needs a value"},
      {{"--address", "256"}, 2, "--address takes a device address from 0 to 255"},
      {{"--all"}, 2, "unknown option '--all'"},
      {{"--archive", "/proc/self/archive.sqlite"}, 1, "archive /proc/self/archive.sqlite:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    CliRun run;
    run.args = {"--port", simulator.slave_path(), "sync"};
    run.args.insert(run.args.end(), c.args.begin(), c.args.end());
    const CliResult result = RunCli(DATALOGGER_CLI, run);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // Nothing reached the logger.
  EXPECT_TRUE(simulator.Frames().empty());
}

}  // namespace
