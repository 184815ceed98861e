// The POSIX serial port on a real pseudo-terminal: the test holds the master
// side and plays the device. Time bounds hold on a loaded machine: a read
// never ends before its limit, and ends within a generous margin after it.
#include "port/serial_port_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "port/bytes.h"
#include "port_reads.h"
#include "support/open_error_printer.h"
#include "support/pty.h"
#include "support/temp_dir.h"

namespace {

using port_test::Clock;
using std::chrono::milliseconds;

using testing_support::Pty;

class PosixSerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal can be had here (posix_openpt failed)";
    ASSERT_EQ(port.Open(pty.slave), std::nullopt) << pty.slave;
  }

  // Runs one read of `count` bytes; returns the bytes and when it ended.
  std::string Read(std::size_t count, Clock::time_point* ended = nullptr) {
    return port_test::ReadFrom(port, count, ended);
  }

  Pty pty;
  port::PosixSerialPort port;
};

TEST_F(PosixSerialPortTest, ReadWithNoAnswerEndsAtTheTotalLimit) {
  port_test::ExpectReadsWithNoAnswerToEndAtTheTotalLimit(port);
}

TEST_F(PosixSerialPortTest, ReplyThatStopsReturnsOneIntervalAfterItsLastByte) {
  port_test::ExpectReplyThatStopsToReturnOneIntervalAfterItsLastByte(
      port, [&](const std::string& bytes) { pty.Send(bytes); });
}

TEST_F(PosixSerialPortTest, CompleteReplyReturnsWithoutWaitingForATimeOut) {
  port_test::ExpectCompleteReplyWithoutWaitingForATimeOut(
      port, [&](const std::string& bytes) { pty.Send(bytes); });
}

TEST_F(PosixSerialPortTest, WrittenBytesReachTheFarSide) {
  const std::string request =
      "\xFF\xFF\xFE"
      "DB";
  EXPECT_EQ(port.Write(port::AsBytes(request)), request.size());
  port.DrainOutput();
  char buffer[16];
  const ssize_t n = ::read(pty.master, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), request);
}

// A far side that takes nothing (a stalled adapter, a device that only
// talks) fills the line's queue; the write then gives up with what went out
// instead of waiting for ever, and the line is not taken for gone.
TEST_F(PosixSerialPortTest, AWriteToALineThatTakesNothingGivesUp) {
  const std::string flood(1 << 20, 'A');
  auto write = std::async(std::launch::async, [&] { return port.Write(port::AsBytes(flood)); });
  if (write.wait_for(std::chrono::seconds{30}) != std::future_status::ready) {
    ADD_FAILURE() << "the write still waits for a far side that reads nothing";
    pty.CloseMaster();  // lets the write end, so that the test can
  }
  EXPECT_LT(write.get(), flood.size());
  EXPECT_FALSE(port.LineGone());
}

// A pseudo-terminal holds nothing to send, yet its flush would drop what
// the far side has not read yet: a request written just before the purge
// that opens the next one reaches the far side whole.
TEST_F(PosixSerialPortTest, PurgeTransmitKeepsWhatTheFarSideHasNotReadYet) {
  const std::string request(26, '\xFF');
  std::size_t lost = 0;
  for (int round = 0; round < 2000; ++round) {
    ASSERT_EQ(port.Write(port::AsBytes(request)), request.size());
    port.PurgeTransmit();
    std::string got;
    char buffer[64];
    pollfd p{pty.master, POLLIN, 0};
    // Waits long for what is on its way; stops at the first request cut short.
    while (got.size() < request.size() && poll(&p, 1, testing_support::kPtyWaitMs) > 0) {
      const ssize_t n = ::read(pty.master, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    lost += got != request;
    if (lost != 0) break;
  }
  EXPECT_EQ(lost, 0u);
}

TEST_F(PosixSerialPortTest, PurgeReceiveDropsWhatHasArrived) {
  pty.Send("stale");
  // The bytes have reached the port's queue before the purge.
  ASSERT_TRUE(pty.WaitForSlaveInput(5));
  port.PurgeReceive();
  pty.Send("fresh");
  port.SetReadTimeouts({200, 1, 2000});
  EXPECT_EQ(Read(5), "fresh");
}

TEST_F(PosixSerialPortTest, SecondOpenOfTheSamePortFails) {
  // Also as root, whom the terminal's exclusive mark alone would let in.
  port::PosixSerialPort second;
  const auto held = second.Open(pty.slave);
  ASSERT_NE(held, std::nullopt);
  EXPECT_EQ(held->cause, port::OpenCause::busy);
  // Nor does the open port open twice.
  const auto again = port.Open(pty.slave);
  ASSERT_NE(again, std::nullopt);
  EXPECT_EQ(again->cause, port::OpenCause::busy);
  EXPECT_TRUE(port.IsOpen());
  port.Close();
  EXPECT_EQ(second.Open(pty.slave), std::nullopt);
}

TEST_F(PosixSerialPortTest, CloseAndReopenWorks) {
  for (int round = 0; round < 3; ++round) {
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    ASSERT_EQ(port.Open(pty.slave), std::nullopt) << "round " << round;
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

TEST_F(PosixSerialPortTest, FarSideClosedMidReadIsAGoneLineAndNoHang) {
  // An interval longer than a loaded machine takes for the pause.
  port.SetReadTimeouts({10'000, 1, 30'000});
  std::thread device([&] {
    pty.Send("par");
    std::this_thread::sleep_for(milliseconds{50});
    pty.CloseMaster();
  });
  const auto start = Clock::now();
  Clock::time_point ended;
  EXPECT_EQ(Read(100, &ended), "");
  device.join();
  EXPECT_LT(ended - start, milliseconds{10'000});
  EXPECT_TRUE(port.LineGone());
  // Later reads fail at once too, and writes report nothing taken.
  EXPECT_EQ(Read(10), "");
  const std::uint8_t byte = 0;
  EXPECT_EQ(port.Write({&byte, 1}), 0u);
  EXPECT_TRUE(port.LineGone());
  // Closing forgets the line; the device is gone and opens no more.
  port.Close();
  EXPECT_FALSE(port.LineGone());
  const auto error = port.Open(pty.slave);
  ASSERT_NE(error, std::nullopt);
  EXPECT_EQ(error->cause, port::OpenCause::no_device);
}

// Looked at while idle: bytes waiting are no hang-up and stay to be read;
// the far side closed is a gone line at once, without a read.
TEST_F(PosixSerialPortTest, CheckLineFindsTheFarSideClosedWithoutReading) {
  port.SetReadTimeouts({300, 1, 300});
  EXPECT_FALSE(port.CheckLine());
  pty.Send("ok");
  ASSERT_TRUE(pty.WaitForSlaveInput(2));
  EXPECT_FALSE(port.CheckLine());
  EXPECT_EQ(Read(2), "ok");
  pty.CloseMaster();
  EXPECT_TRUE(port.CheckLine());
  EXPECT_TRUE(port.LineGone());
  port.Close();
  EXPECT_FALSE(port.CheckLine());
}

// Paths that are no port the program may have, on real files. A failed
// open leaves the port closed, changes nothing at the path, and the port
// then reads and writes nothing.
TEST(PosixSerialPort, AFailedOpenNamesItsCause) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal can be had here (posix_openpt failed)";
  testing_support::TempCurrentDir dir;
  const std::string file = dir.Write("notes.txt", "text");
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string loop = (dir.path() / "com5").string();
  ASSERT_EQ(symlink("com5", loop.c_str()), 0);
  ASSERT_EQ(symlink("/dev/ttyUSB9", (dir.path() / "com5-dangling").c_str()), 0);
  // Held as the program itself holds a port it has open.
  const int held = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

  struct Case {
    const char* name;
    std::string path;
    port::OpenCause cause;
  };
  const Case cases[] = {
      {"missing path", (dir.path() / "ttyUSB7").string(), port::OpenCause::no_device},
      {"missing folder", "/nonexistent/ttyX", port::OpenCause::no_device},
      {"path through a file", file + "/tty", port::OpenCause::no_device},
      {"regular file", file, port::OpenCause::not_a_terminal},
      {"folder", dir.path().string(), port::OpenCause::not_a_terminal},
      {"/dev/null", "/dev/null", port::OpenCause::not_a_terminal},
      // Opened without waiting for a writer, or the test would hang here.
      {"FIFO", fifo, port::OpenCause::not_a_terminal},
      {"pseudo-terminal held by another program", pty.slave, port::OpenCause::busy},
      {"link in a loop", loop, port::OpenCause::no_device},
      {"link to nothing", (dir.path() / "com5-dangling").string(), port::OpenCause::no_device},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port::PosixSerialPort port;
    const auto error = port.Open(c.path);
    ASSERT_NE(error, std::nullopt);
    EXPECT_EQ(error->cause, c.cause);
    EXPECT_FALSE(error->system_text.empty());
    EXPECT_FALSE(port.IsOpen());
    std::uint8_t buffer[4] = {};
    EXPECT_EQ(port.Read(buffer), 0u);
    EXPECT_EQ(port.Write(buffer), 0u);
    EXPECT_FALSE(port.LineGone());
  }
  EXPECT_EQ(dir.Read("notes.txt"), "text");
  ::close(held);
}

// A device the user may not open, as a serial port is to a user outside
// its group. Root may open anything, so as root a child that has become
// nobody tries it.
TEST(PosixSerialPort, ADeviceTheUserMayNotOpenIsPermissionDenied) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal can be had here (posix_openpt failed)";
  ASSERT_EQ(chmod(pty.slave.c_str(), 0), 0);
  constexpr int kOpened = 1;
  constexpr int kStillRoot = 2;
  constexpr int kCauseBase = 10;  // + the cause
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(kStillRoot);
    port::PosixSerialPort port;
    const auto error = port.Open(pty.slave);
    _exit(error ? kCauseBase + static_cast<int>(error->cause) : kOpened);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kStillRoot)
    GTEST_SKIP() << "running as root, which may open every device, and cannot become nobody";
  EXPECT_EQ(WEXITSTATUS(status), kCauseBase + static_cast<int>(port::OpenCause::permission_denied));
}

}  // namespace
