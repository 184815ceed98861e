// The window model is made for the subcommands on the line alone: those
// that need no line run where none is made, whatever their words.
#include "cli/subcommand_run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

TEST(SubcommandRun, OnlyTheLinesSubcommandsMakeAWindowModel) {
  testing_support::TempCurrentDir dir;
  const cli::SubcommandTable table = cli::AllSubcommands();
  const std::string archive = (dir.path() / "none.sqlite").string();
  const cli::LineParts line{(dir.path() / "no-tty").string(),
                            port::PortNameMap(dir.path() / "ports"),
                            {dir.path() / "dev", dir.path() / "sys"}};
  port::VirtualClock clock;
  const struct {
    std::string name;
    std::vector<std::string> args;
    bool on_line;
  } cases[] = {
      {"status", {"--archive", archive}, false},
      {"archive", {"list", "--archive", archive}, false},
      {"flag", {"list", "--archive", archive}, false},
      {"export", {"1", "--archive", archive}, false},
      {"export", {"--logger", "T1", "--format", "csv", "--archive", archive}, false},
      {"serve", {"--listen", "nowhere"}, false},
      {"plot", {"missing.txt", "--png", "missing.png"}, false},
      {"ports", {}, false},
      {"collect", {"missing.toml"}, false},
      {"state", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out, err;
    cli::PlainSession session{out, err, line};
    int made = 0;
    cli::RunSubcommand(table.at(c.name), c.args, session, [&] {
      ++made;
      return std::make_unique<cli::StartedWindow>(line, clock, &err);
    });
    EXPECT_EQ(made, c.on_line ? 1 : 0) << err.str();
    EXPECT_EQ(table.at(c.name).OpensPort(), c.on_line);
  }
}

}  // namespace
