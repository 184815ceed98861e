// The device link over a real pseudo-terminal, the test playing the far
// side: a line that echoes, and one still talking when the port opens.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/command_frame.h"
#include "link/device_link.h"
#include "link/timed_read.h"
#include "port/clock.h"
#include "port/serial_port_posix.h"
#include "support/pty.h"

namespace {

using std::chrono::milliseconds;
using testing_support::Pty;

// What the far side reads until `until` is among it or `limit_ms` pass
// without a byte.
std::string ReadFromProgram(int master, int limit_ms, const std::string& until = "") {
  std::string got;
  char buffer[512];
  pollfd p{master, POLLIN, 0};
  while ((until.empty() || got.find(until) == std::string::npos) && poll(&p, 1, limit_ms) > 0) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

class LinkOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal can be had here (posix_openpt failed)";
  }
  Pty pty;
  port::SystemClock clock;
  devlink::TDeviceLink link{std::make_unique<port::PosixSerialPort>(), clock};
};

// Every byte the program writes comes straight back: "DI" and the
// bootloader's "LV" get no answer (0 bytes), not their own frame.
TEST_F(LinkOnPty, AnEchoingLineGivesNoAnswer) {
  ASSERT_TRUE(link.Open(pty.slave, devlink::kMenuTimeouts));
  std::atomic<bool> done{false};
  std::thread echo([&] {
    while (!done) {
      const std::string got = ReadFromProgram(pty.master, 20);
      if (!got.empty()) pty.Send(got);
    }
  });
  std::vector<std::uint8_t> state(212, 'x');
  EXPECT_EQ(devlink::TimedRead(link, "DI", state).Received, 0u);
  EXPECT_EQ(state, std::vector<std::uint8_t>(212, 'x'));

  link.Send(devlink::TCommandFrame(254, "LV").Bytes());
  link.PurgeReceive();
  link.Sleep(200);
  std::vector<std::uint8_t> version(5);
  EXPECT_EQ(link.Read(version), 0u);
  EXPECT_EQ(link.BytesRead(), 0u);
  done = true;
  echo.join();
}

// The far side goes on sending for a while after the open (the rest of a
// flash block), then answers the first request it reads: the answer is
// what the program gets, not the tail of the talk.
TEST_F(LinkOnPty, ALineStillTalkingAtTheOpenIsNotTheFirstAnswer) {
  std::atomic<bool> talking{true};
  std::atomic<bool> started{false};
  std::thread device([&] {
    const auto end = std::chrono::steady_clock::now() + milliseconds{300};
    while (std::chrono::steady_clock::now() < end) {
      pty.Send(std::string(16, '7'));
      started = true;
      std::this_thread::sleep_for(milliseconds{1});
    }
    talking = false;
    if (ReadFromProgram(pty.master, 2000, "DT").find("DT") != std::string::npos)
      pty.Send("0000ABCD");
  });
  while (!started) std::this_thread::yield();
  const bool opened = link.Open(pty.slave, devlink::kStartupTimeouts);
  const bool quiet_at_open = !talking;
  std::vector<std::uint8_t> reply(8);
  const auto counts = devlink::TimedRead(link, "DT", reply);
  device.join();
  ASSERT_TRUE(opened);
  EXPECT_TRUE(quiet_at_open);
  EXPECT_EQ(counts.Received, 8u);
  EXPECT_EQ(std::string(reply.begin(), reply.end()), "0000ABCD");
}

}  // namespace
