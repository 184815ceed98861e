// A line gone under a subcommand (the adapter pulled out): the box the
// window shows for it, and the subcommand's own line, never silence.
#include <gtest/gtest.h>

#include "cli/cli_fixture.h"

namespace {

using testing_support::CliFixture;

TEST(LineGone, EachSubcommandTellsTheGoneLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* own_line;
  };
  const Case cases[] = {
      {"search", {}, "no device answered the search"},
      {"state", {}, "the line to the logger is gone (0 of"},
      {"sensors", {}, "no answer from the device at address 254"},
      {"firmware", {"version"}, "no version answer from the bootloader"},
      {"probe-config", {"save", "probe.cfg"}, "no probe record from the device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CliFixture f;
    f.port->CutLineAt(f.clock.MonotonicUs());
    EXPECT_EQ(f.Run(c.name, c.args), 1);
    const std::string err = f.err.str();
    EXPECT_NE(err.find("{\"message\":\"the port /dev/test-line is not open: its line is gone"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("No answer from address"), std::string::npos) << err;
    EXPECT_NE(err.find(c.own_line), std::string::npos) << err;
  }
}

}  // namespace
