// datalogger-cli flag add|list|remove against an archive of three loggers,
// two of them at station Alpha, all at UTC+1.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "support/e2e.h"
#include "support/temp_dir.h"

namespace {

using testing_support::CliResult;
using namespace std::chrono;

class FlagSubcommand : public ::testing::Test {
 protected:
  void SetUp() override {
    archive_ = (dir_.path() / "archive.sqlite").string();
    auto store = archive::OpenArchive(archive_);
    // 2026-05-01T00:00:00 on the loggers' clocks.
    constexpr std::uint32_t kFirst = 830908800;
    for (const char* logger : {"T1", "T2", "T3"}) {
      const auto series = store->AddSeries({logger, 0, kFirst}, {0x01, 0, 0, 0, 0x01, 0, 0, 0, 0});
      store->CommitBlocks(series, std::vector<archive::Record>{{kFirst, {1, 2}}},
                          {0, 0, 1, kFirst});
      archive::SyncLogEntry entry{
          system_clock::now(), system_clock::now(), logger, series, 1, 1, true, ""};
      entry.utc_offset_s = 3600;
      store->LogSync(entry);
    }
    store->NameLogger("T1", "Alpha");
    store->NameLogger("T2", "Alpha");
  }

  CliResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), "flag");
    args.insert(args.end(), {"--archive", archive_});
    return testing_support::RunCli(DATALOGGER_CLI, {std::move(args), "", {}});
  }

  std::vector<std::string> ListedLoggers(std::vector<std::string> args = {"list"}) {
    const CliResult run = Run(std::move(args));
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> loggers;
    for (const auto& line : run.Lines()) loggers.push_back(line["logger"]);
    return loggers;
  }

  testing_support::TempDir dir_;
  std::string archive_;
};

TEST_F(FlagSubcommand, AddsListsAndRemovesFlags) {
  const CliResult one = Run({"add", "--logger", "T1", "--from", "2026-05-01T00:00:00Z", "--to",
                             "2026-05-01T06:00:00Z", "--channel", "M1", "--channel", "T1",
                             "--reason", "mowing, probe 1 bared"});
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(one.Lines().size(), 1u) << one.out;
  const auto line = one.Lines()[0];
  EXPECT_EQ(line["logger"], "T1");
  EXPECT_EQ(line["channels"], (std::vector<std::string>{"M1", "T1"}));
  EXPECT_EQ(line["from"], "2026-05-01T00:00:00Z");
  EXPECT_EQ(line["to"], "2026-05-01T06:00:00Z");
  EXPECT_EQ(line["reason"], "mowing, probe 1 bared");
  EXPECT_EQ(line["made"].get<std::string>().back(), 'Z');
  // The user of the effective uid made it.
  const passwd* user = getpwuid(geteuid());
  EXPECT_EQ(line["by"], user ? std::string(user->pw_name) : "uid " + std::to_string(geteuid()));
  const std::int64_t first = line["flag"];

  // Shown times (summer time, UTC+2 on 1 May): one flag per logger of the station.
  const CliResult station = Run({"add", "--station", "Alpha", "--from", "2026-05-01T12:00:00",
                                 "--to", "2026-05-01T12:30:00", "--reason", "flood"});
  ASSERT_EQ(station.status, 0) << station.err;
  const auto lines = station.Lines();
  ASSERT_EQ(lines.size(), 2u) << station.out;
  for (const auto& flag : lines) {
    EXPECT_EQ(flag["from"], "2026-05-01T10:00:00Z");
    EXPECT_EQ(flag["to"], "2026-05-01T10:30:00Z");
    EXPECT_EQ(flag["channels"], std::vector<std::string>{});
    EXPECT_GT(flag["flag"].get<std::int64_t>(), first);
  }
  EXPECT_EQ(lines[0]["logger"], "T1");
  EXPECT_EQ(lines[1]["logger"], "T2");
  ASSERT_EQ(Run({"add", "--logger", "T3", "--from", "2026-05-02T00:00:00Z", "--to",
                 "2026-05-02T00:00:00Z", "--reason", "fence"})
                .status,
            0);

  EXPECT_EQ(ListedLoggers(), (std::vector<std::string>{"T1", "T1", "T2", "T3"}));
  EXPECT_EQ(ListedLoggers({"list", "--logger", "T2"}), std::vector<std::string>{"T2"});
  EXPECT_EQ(ListedLoggers({"list", "--station", "Alpha"}),
            (std::vector<std::string>{"T1", "T1", "T2"}));
  const auto listed = Run({"list", "--logger", "T1"}).Lines();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0], line);  // as `add` printed it

  const CliResult removed = Run({"remove", std::to_string(first)});
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(removed.out, "");
  EXPECT_EQ(ListedLoggers(), (std::vector<std::string>{"T1", "T2", "T3"}));
  for (const std::int64_t gone : {first, first + 100}) {
    const CliResult again = Run({"remove", std::to_string(gone)});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("no flag " + std::to_string(gone) + " in force"), std::string::npos)
        << again.err;
  }
}

TEST_F(FlagSubcommand, RefusesWhatItDoesNotTake) {
  const std::vector<std::string> span = {"--from", "2026-05-01T00:00:00Z", "--to",
                                         "2026-05-01T06:00:00Z"};
  const auto add = [&](std::vector<std::string> more) {
    std::vector<std::string> args = {"add", "--logger", "T1"};
    args.insert(args.end(), span.begin(), span.end());
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* words;
  } cases[] = {
      {"no action", {}, "missing argument add|list|remove"},
      {"unknown action", {"delete", "1"}, "unexpected argument 'delete'"},
      {"no reason", add({}), "needs --reason"},
      {"empty reason", add({"--reason", ""}), "--reason"},
      {"line break in the reason", add({"--reason", "a\nb"}), "control character 0x0A"},
      {"DEL in the reason", add({"--reason", "a\x7f"}), "control character 0x7F"},
      {"C1 in the reason", add({"--reason", "a\xc2\x85"}), "control character U+0085"},
      {"reason not UTF-8", add({"--reason", "a\xff"}), "not UTF-8"},
      {"unknown head", add({"--channel", "X1", "--reason", "r"}), "not 'X1'"},
      {"head beyond the channels", add({"--channel", "M9", "--reason", "r"}), "not 'M9'"},
      {"malformed time",
       {"add", "--logger", "T1", "--from", "yesterday", "--to", "2026-05-01T00:00:00Z", "--reason",
        "r"},
       "takes a time"},
      {"from after to (UTC)",
       {"add", "--logger", "T1", "--from", "2026-05-02T00:00:00Z", "--to", "2026-05-01T00:00:00Z",
        "--reason", "r"},
       "lies after"},
      {"from after to (shown)",
       {"add", "--logger", "T1", "--from", "2026-05-01T12:00:01", "--to", "2026-05-01T12:00:00",
        "--reason", "r"},
       "lies after"},
      {"from after to (shown and UTC)",
       {"add", "--logger", "T1", "--from", "2026-05-01T12:00:00", "--to", "2026-05-01T09:59:59Z",
        "--reason", "r"},
       "lies after"},
      {"no to",
       {"add", "--logger", "T1", "--from", "2026-05-01T00:00:00Z", "--reason", "r"},
       "needs --from and --to"},
      {"neither logger nor station",
       {"add", "--from", "2026-05-01T00:00:00Z", "--to", "2026-05-01T00:00:00Z", "--reason", "r"},
       "needs --logger or --station"},
      {"logger and station", add({"--station", "Alpha", "--reason", "r"}), "not both"},
      {"list takes no span", {"list", "--from", "2026-05-01T00:00:00Z"}, "does not take"},
      {"remove without its ID", {"remove"}, "needs the flag's ID"},
      {"remove of no number", {"remove", "x1"}, "not 'x1'"},
      {"remove of 0", {"remove", "0"}, "not '0'"},
      {"unknown option", add({"--reason", "r", "--colour"}), "unknown option '--colour'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliResult run = Run(c.args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
  }
  EXPECT_TRUE(ListedLoggers().empty());
}

TEST_F(FlagSubcommand, FailsOnAnUnknownLoggerOrStationAndAMissingArchive) {
  for (const auto& who :
       std::vector<std::vector<std::string>>{{"--logger", "T9"}, {"--station", "Beta"}}) {
    std::vector<std::string> args = {"add",
                                     who[0],
                                     who[1],
                                     "--from",
                                     "2026-05-01T00:00:00Z",
                                     "--to",
                                     "2026-05-01T00:00:00Z",
                                     "--reason",
                                     "r"};
    const CliResult run = Run(args);
    EXPECT_EQ(run.status, 1) << who[1];
    EXPECT_NE(run.err.find(who[1]), std::string::npos) << run.err;
  }
  EXPECT_TRUE(ListedLoggers().empty());
  const CliResult missing = testing_support::RunCli(
      DATALOGGER_CLI,
      {{"flag", "list", "--archive", (dir_.path() / "none.sqlite").string()}, "", {}});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot be opened"), std::string::npos) << missing.err;
}

}  // namespace
