// The POSIX serial port on a real pseudo-terminal: the test holds the master
// side and plays the device. Time bounds hold on a loaded machine: a read
// never ends before its limit, and ends within a generous margin after it.
#include "port/serial_port_posix.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "port/bytes.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Late is allowed up to this much; early never.
constexpr milliseconds kMargin{2000};

struct Pty {
  int master = -1;
  std::string slave;

  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) return;
    char name[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
      CloseMaster();
      return;
    }
    slave = name;
  }
  ~Pty() { CloseMaster(); }
  bool ok() const { return master >= 0; }
  void CloseMaster() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  void Send(const std::string& bytes) const {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
};

class PosixSerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal can be had here (posix_openpt failed)";
    ASSERT_TRUE(port.Open(pty.slave)) << pty.slave;
  }

  // Runs one read of `count` bytes; returns the bytes and when it ended.
  std::string Read(std::size_t count, Clock::time_point* ended = nullptr) {
    std::vector<std::uint8_t> buffer(count);
    const std::size_t got = port.Read(buffer);
    if (ended != nullptr) *ended = Clock::now();
    return std::string(buffer.begin(), buffer.begin() + static_cast<long>(got));
  }

  Pty pty;
  port::PosixSerialPort port;
};

TEST_F(PosixSerialPortTest, ReadWithNoAnswerEndsAtTheTotalLimit) {
  struct Case {
    port::ReadTimeouts timeouts;
    std::size_t count;
    milliseconds limit;
  };
  for (const Case& c : {Case{{300, 1, 300}, 250, milliseconds{550}},
                        Case{{20, 2, 30}, 10, milliseconds{50}}}) {
    port.SetReadTimeouts(c.timeouts);
    const auto start = Clock::now();
    Clock::time_point ended;
    EXPECT_EQ(Read(c.count, &ended), "");
    EXPECT_GE(ended - start, c.limit);
    EXPECT_LT(ended - start, c.limit + kMargin);
  }
}

TEST_F(PosixSerialPortTest, ReplyThatStopsReturnsOneIntervalAfterItsLastByte) {
  constexpr milliseconds kInterval{150};
  // The total limit lies far beyond the interval and the margin.
  port.SetReadTimeouts({150, 1, 10'000});
  Clock::time_point last_sent;
  std::thread device([&] {
    pty.Send("abc");
    // A pause shorter than the interval does not end the read.
    std::this_thread::sleep_for(milliseconds{60});
    last_sent = Clock::now();
    pty.Send("de");
  });
  Clock::time_point ended;
  const std::string got = Read(100, &ended);
  device.join();
  EXPECT_EQ(got, "abcde");
  EXPECT_GE(ended - last_sent, kInterval);
  EXPECT_LT(ended - last_sent, kInterval + kMargin);
}

TEST_F(PosixSerialPortTest, CompleteReplyReturnsWithoutWaitingForATimeOut) {
  // Every time-out is longer than the margin: ending before it shows that
  // the read did not wait for one.
  port.SetReadTimeouts({3000, 1, 10'000});
  std::thread device([&] {
    pty.Send("0123456789");
    std::this_thread::sleep_for(milliseconds{20});
    pty.Send("ABCDEFGHIJ");
  });
  const auto start = Clock::now();
  Clock::time_point ended;
  const std::string got = Read(20, &ended);
  device.join();
  EXPECT_EQ(got, "0123456789ABCDEFGHIJ");
  EXPECT_LT(ended - start, milliseconds{3000});
}

TEST_F(PosixSerialPortTest, WrittenBytesReachTheFarSide) {
  const std::string request = "\xFF\xFF\xFE" "DB";
  EXPECT_EQ(port.Write(port::AsBytes(request)),
            request.size());
  port.DrainOutput();
  char buffer[16];
  const ssize_t n = ::read(pty.master, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), request);
}

TEST_F(PosixSerialPortTest, PurgeReceiveDropsWhatHasArrived) {
  pty.Send("stale");
  // Let the bytes reach the port's queue before purging.
  std::this_thread::sleep_for(milliseconds{50});
  port.PurgeReceive();
  pty.Send("fresh");
  port.SetReadTimeouts({200, 1, 2000});
  EXPECT_EQ(Read(5), "fresh");
}

TEST_F(PosixSerialPortTest, SecondOpenOfTheSamePortFails) {
  // Also as root, whom the terminal's exclusive mark alone would let in.
  port::PosixSerialPort second;
  EXPECT_FALSE(second.Open(pty.slave));
  port.Close();
  EXPECT_TRUE(second.Open(pty.slave));
}

TEST_F(PosixSerialPortTest, CloseAndReopenWorks) {
  for (int round = 0; round < 3; ++round) {
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    ASSERT_TRUE(port.Open(pty.slave)) << "round " << round;
    port.SetReadTimeouts({200, 1, 2000});
    pty.Send("ok");
    EXPECT_EQ(Read(2), "ok");
  }
  // The terminal's exclusive mark is cleared on close, or a user who is not
  // root would get EBUSY on the next open while the far side stays open.
  port.Close();
  const int fd = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  int exclusive = -1;
  EXPECT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  ::close(fd);
}

TEST_F(PosixSerialPortTest, FarSideClosedMidReadIsAFailedReadAndNoHang) {
  port.SetReadTimeouts({3000, 1, 10'000});
  std::thread device([&] {
    pty.Send("par");
    std::this_thread::sleep_for(milliseconds{50});
    pty.CloseMaster();
  });
  const auto start = Clock::now();
  Clock::time_point ended;
  EXPECT_EQ(Read(100, &ended), "");
  device.join();
  EXPECT_LT(ended - start, milliseconds{3000});
  // Later reads fail at once too, and writes report nothing taken.
  EXPECT_EQ(Read(10), "");
  const std::uint8_t byte = 0;
  EXPECT_EQ(port.Write({&byte, 1}), 0u);
}

TEST(PosixSerialPort, OpenFailsForWhatIsNoTerminal) {
  port::PosixSerialPort port;
  EXPECT_FALSE(port.Open("/nonexistent/ttyX"));
  EXPECT_FALSE(port.Open("/dev/null"));
  EXPECT_FALSE(port.IsOpen());
  std::uint8_t buffer[4];
  EXPECT_EQ(port.Read(buffer), 0u);
  EXPECT_EQ(port.Write(buffer), 0u);
}

}  // namespace
