// The link passes the port's failures up: why an open failed, and a line
// that went away, told apart from a read that timed out. What the line
// brings that is no answer (its own echo, the rest of an earlier talk) is
// not taken for one.
#include "link/device_link.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/command_frame.h"
#include "link/command_table.h"
#include "link/timed_read.h"
#include "port/bytes.h"
#include "port/memory_port.h"
#include "sim/sim_bus.h"
#include "support/echo_line.h"
#include "support/open_error_printer.h"

namespace {

class DeviceLinkTest : public ::testing::Test {
 protected:
  port::VirtualClock clock;
  port::MemoryLine line{clock};
  std::unique_ptr<port::MemoryPort> owned =
      std::make_unique<port::MemoryPort>(line, nullptr, "/dev/x");
  port::MemoryPort& port = *owned;
  devlink::TDeviceLink link{std::move(owned), clock};
};

TEST_F(DeviceLinkTest, AFailedOpenKeepsItsCauseUntilAnOpenWorks) {
  EXPECT_EQ(link.LastOpenError(), std::nullopt);
  for (const int error : {EBUSY, EACCES, ENOTTY, ENOENT, EROFS}) {
    SCOPED_TRACE(error);
    port.SetOpenFailure(port::OpenErrorFromErrno(error));
    EXPECT_FALSE(link.Open("/dev/x", devlink::kMenuTimeouts));
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.LastOpenError(), port::OpenErrorFromErrno(error));
  }
  port.SetOpenFailure(std::nullopt);
  EXPECT_FALSE(link.Open("/dev/y", devlink::kMenuTimeouts));
  ASSERT_NE(link.LastOpenError(), std::nullopt);
  EXPECT_EQ(link.LastOpenError()->cause, port::OpenCause::no_device);

  EXPECT_TRUE(link.Open("/dev/x", devlink::kMenuTimeouts));
  EXPECT_EQ(link.LastOpenError(), std::nullopt);
}

TEST_F(DeviceLinkTest, AGoneLineIsToldFromATimeOut) {
  ASSERT_TRUE(link.Open("/dev/x", devlink::kMenuTimeouts));
  std::uint8_t buffer[10];
  EXPECT_EQ(link.Read(buffer), 0u);
  EXPECT_FALSE(link.LineGone());

  port.CutLineAt(clock.MonotonicUs() + 1'000);
  EXPECT_EQ(link.Read(buffer), 0u);
  EXPECT_EQ(link.BytesRead(), 0u);
  EXPECT_TRUE(link.LineGone());
  EXPECT_EQ(link.Send(buffer), 0u);
  EXPECT_TRUE(link.LineGone());

  link.Close();
  EXPECT_FALSE(link.LineGone());
}

using testing_support::EchoLine;

// Every request that reads a reply, run as its exchange runs, on an echoing
// line: the echo is no answer. The count is 0 and the buffer keeps what it
// held.
TEST(EchoingLine, TheRequestsOwnBytesAreNoAnswerToAnyCommand) {
  for (const devlink::CommandRow& command : devlink::kCommands) {
    if (command.reply_length == 0) continue;
    SCOPED_TRACE(std::string(command.letters));
    port::VirtualClock clock;
    port::MemoryLine line{clock};
    EchoLine echo;
    devlink::TDeviceLink link(std::make_unique<port::MemoryPort>(line, &echo, "/dev/x"), clock);
    ASSERT_TRUE(link.Open("/dev/x", devlink::kStartupTimeouts));
    const std::uint8_t address = command.letters == "B" ? devlink::kBroadcastAddress : 254;
    const devlink::TCommandFrame frame(address, command.letters);
    link.Send(frame.Bytes());
    if (command.letters == "RR") {
      // The readout's block request: the frame again and the block number.
      link.Write(frame.Bytes());
      link.Write(port::AsBytes("0000"));
    }
    if (command.exchange == devlink::Exchange::deferred_read && command.letters != "B")
      link.PurgeReceive();
    link.Sleep(command.wait_ms);
    std::vector<std::uint8_t> buffer(command.reply_length, 'x');
    EXPECT_EQ(link.Read(buffer), 0u);
    EXPECT_EQ(link.BytesRead(), 0u);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(command.reply_length, 'x'));
  }
}

// An answer is kept whatever it starts with, once it is more than the
// echo, or when it comes after the first read of a request.
TEST(EchoingLine, BytesBeyondTheEchoAreAReply) {
  port::VirtualClock clock;
  port::MemoryLine line{clock};
  devlink::TDeviceLink link(std::make_unique<port::MemoryPort>(line, nullptr, "/dev/x"), clock);
  ASSERT_TRUE(link.Open("/dev/x", devlink::kStartupTimeouts));
  const devlink::TCommandFrame frame(254, "DT");
  const std::string sent(frame.Bytes().begin(), frame.Bytes().end());
  link.Send(frame.Bytes());
  line.SendToHost(sent + "0000ABCD", clock.MonotonicUs());
  std::vector<std::uint8_t> buffer(64);
  EXPECT_EQ(link.Read(buffer), sent.size() + 8);

  link.Send(frame.Bytes());
  line.SendToHost("0000ABCD", clock.MonotonicUs());
  std::vector<std::uint8_t> first(8);
  EXPECT_EQ(link.Read(first), 8u);
  line.SendToHost(sent.substr(0, 5), clock.MonotonicUs());
  std::vector<std::uint8_t> second(5);
  EXPECT_EQ(link.Read(second), 5u);
}

// The far side is still sending (the rest of a flash block asked for by a
// program before) when the port opens: the open waits until the line is
// quiet, at most about a second, and the first request gets its own answer.
TEST(TalkingLine, TheOpenWaitsForQuietAndTheFirstRequestGetsItsAnswer) {
  struct Case {
    const char* name;
    std::size_t bytes;  // sent from the moment of the open, at line speed
    std::int64_t open_ends_by_us;
  };
  for (const Case& c : {Case{"nothing", 0, 30'000}, Case{"the rest of a block", 400, 100'000},
                        Case{"a line that never stops", 20'000, 1'100'000}}) {
    SCOPED_TRACE(c.name);
    port::VirtualClock clock;
    port::MemoryLine line{clock};
    sim::SimBus bus;
    sim::SimDevice& device = bus.AddDevice(254, "T12345FE");
    device.handlers["DT"] = [](sim::SimDevice& d, const sim::SimFrame& frame,
                               sim::SimResponder& out) { d.Reply(out, frame, "0000ABCD"); };
    devlink::TDeviceLink link(std::make_unique<port::MemoryPort>(line, &bus, "/dev/x"), clock);
    line.SendToHost(std::string(c.bytes, '5'), 0);
    ASSERT_TRUE(link.Open("/dev/x", devlink::kStartupTimeouts));
    EXPECT_LE(clock.MonotonicUs(), c.open_ends_by_us);
    EXPECT_EQ(link.Timeouts(), devlink::kStartupTimeouts);
    if (c.bytes == 20'000) continue;  // still talking: no answer can be told
    std::vector<std::uint8_t> reply(8);
    EXPECT_EQ(devlink::TimedRead(link, "DT", reply).Received, 8u);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "0000ABCD");
  }
}

}  // namespace
