// Subcommands on a line that echoes every byte written and has no device
// behind it: the echo is no answer, and no job reports one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "support/echo_line.h"

namespace {

TEST(EchoLine, NoJobTakesTheEchoOfItsRequestForAnAnswer) {
  struct Case {
    std::string command;
    std::vector<std::string> args;
  };
  for (const Case& c : {Case{"firmware", {"version"}}, Case{"state", {}}, Case{"config", {}},
                        Case{"clock", {"read"}}}) {
    SCOPED_TRACE(c.command);
    testing_support::CliFixture f;
    testing_support::EchoLine echo;
    f.port->SetDevice(&echo);
    EXPECT_EQ(f.Run(c.command, c.args), 1);
    EXPECT_EQ(f.out.str(), "");
    // The echo was dropped before the reply's read: not one byte read.
    EXPECT_EQ(f.form->Link().BytesRead(), 0u);
  }
}

}  // namespace
