// The port the programs open takes the kind of line that the location
// names: a tcp:// location reaches a server, anything else is a device path.
#include "port/line_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <system_error>

#include "port/bytes.h"
#include "support/open_error_printer.h"
#include "support/tcp_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::TcpTestServer;

TEST(LinePort, ATcpLocationReachesTheServerWithTheTimeoutsSetBeforehand) {
  TcpTestServer server;
  port::LinePort port;
  port.SetReadTimeouts({20, 2, 300});
  ASSERT_EQ(port.Open(server.Location()), std::nullopt);
  auto peer = server.Accept();
  ASSERT_TRUE(peer.ok());
  EXPECT_EQ(port.Write(port::AsBytes("DI")), 2u);
  EXPECT_EQ(peer.Receive(2), "DI");
  // Nothing comes: the read ends at the limit set before the open, not at
  // once (no time-outs) and not never.
  std::uint8_t buffer[10];
  const auto start = Clock::now();
  EXPECT_EQ(port.Read(buffer), 0u);
  const auto took = Clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds{320});
  EXPECT_LT(took, std::chrono::milliseconds{320 + 10'000});
  EXPECT_FALSE(port.LineGone());
  // Open, it does not open a second line.
  const auto again = port.Open("/dev/null");
  ASSERT_NE(again, std::nullopt);
  EXPECT_EQ(again->cause, port::OpenCause::busy);
  port.Close();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.Write(port::AsBytes("DI")), 0u);
}

TEST(LinePort, EachKindOfLocationFailsWithItsOwnCause) {
  const TcpTestServer refusing(/*listening=*/false);
  struct Case {
    const char* name;
    std::string location;
    port::OpenError error;
  };
  const Case cases[] = {
      {"no device at the path",
       "/nonexistent/ttyUSB0",
       {port::OpenCause::no_device, std::system_category().message(ENOENT)}},
      {"a path that is no terminal",
       "/dev/null",
       {port::OpenCause::not_a_terminal, std::system_category().message(ENOTTY)}},
      {"no server at the address",
       refusing.Location(),
       {port::OpenCause::no_device, std::system_category().message(ECONNREFUSED)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port::LinePort port;
    EXPECT_EQ(port.Open(c.location), c.error);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.LineGone());
    std::uint8_t buffer[4] = {};
    EXPECT_EQ(port.Read(buffer), 0u);
  }
}

}  // namespace
