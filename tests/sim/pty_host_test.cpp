/*
 * Drives the simulated bus's output side, first as a queue of timed bytes and then through a real
 * pseudo-terminal. The queue tests pass times in microseconds by hand, so they need no clock: Send
 * queues an answer, NextDueUs tells when something can leave, and TakeDue hands over what is due.
 * The terminal tests serve the demo bus on a second thread while the test opens the slave side as
 * a serial port. That thread has to be stopped and joined before its results are read.
 */
#include "sim/pty_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <system_error>
#include <thread>

#include "port/serial_port_posix.h"
#include "sim/demo_bus.h"
#include "support/form_fixture.h"
#include "support/open_error_printer.h"

namespace {

// A line speed of 0 means no pacing. The second answer was due at 500 but stays behind the first,
// so answers keep the order in which they were sent.
TEST(PacedResponder, WithoutPacingAnAnswerLeavesWholeWhenDue) {
  sim::PacedResponder out(0);
  out.Send("abc", 1000);
  out.Send("de", 500);
  EXPECT_EQ(out.NextDueUs(), 1000);
  EXPECT_EQ(out.TakeDue(999), "");
  EXPECT_EQ(out.TakeDue(1000), "abcde");
  EXPECT_EQ(out.NextDueUs(), std::nullopt);
}

TEST(PacedResponder, PacedBytesLeaveOneLineTimeApartAndWaitForTheLine) {
  // A byte takes 10 bits on the line, so 10000 baud gives 1000 us a byte.
  sim::PacedResponder out(10'000);  // 1 ms a byte
  out.Send("abc", 1000);            // due at 1000, 2000, 3000
  out.Send("de", 1500);             // the line is busy until 4000
  EXPECT_EQ(out.TakeDue(2500), "ab");
  EXPECT_EQ(out.NextDueUs(), 3000);
  EXPECT_EQ(out.TakeDue(4000), "cd");
  EXPECT_EQ(out.NextDueUs(), 5000);
  EXPECT_EQ(out.TakeDue(5000), "e");
  // A later answer on a free line starts when it is due.
  out.Send("f", 9000);
  EXPECT_EQ(out.NextDueUs(), 9000);
}

TEST(PacedResponder, LineTimesDoNotAddUpRoundingErrors) {
  sim::PacedResponder out(57'600);  // 173.6 us a byte
  out.Send(std::string(513, 'x'), 0);
  // Byte 512 leaves 512 * 10 / 57600 s = 88888.9 us after the first.
  EXPECT_EQ(out.TakeDue(88'887).size(), 512u);
  // The time is computed from the start of the answer and cut to whole microseconds. Adding 173 us
  // for each byte would reach only 88576 after 512 bytes.
  EXPECT_EQ(out.NextDueUs(), 88'888);
  EXPECT_EQ(out.TakeDue(88'888).size(), 1u);
}

TEST(PacedResponder, AReceiveFifoHandsOverGroupsWhenTheirLastByteIsDue) {
  sim::PacedResponder out(10'000, 4);  // 1 ms a byte, groups of 4
  out.Send("abcdefghij", 0);           // bytes due at 0, 1000, ... 9000
  EXPECT_EQ(out.NextDueUs(), 3000);
  EXPECT_EQ(out.TakeDue(2999), "");
  EXPECT_EQ(out.TakeDue(7000), "abcdefgh");
  // The short last group comes with the answer's last byte.
  EXPECT_EQ(out.NextDueUs(), 9000);
  EXPECT_EQ(out.TakeDue(9000), "ij");
  EXPECT_EQ(out.NextDueUs(), std::nullopt);
}

// The host on its own thread, stopped through a pipe.
class PtyHostTest : public ::testing::Test {
 protected:
  // The frame callback is set before the thread starts, as it runs on that thread. If no terminal
  // can be had, the skip leaves the server thread unstarted, which TearDown has to cope with.
  void SetUp() override {
    sim::PopulateDemoBus(bus);
    try {
      host = std::make_unique<sim::PtyHost>(bus, 0);
    } catch (const std::system_error& error) {
      GTEST_SKIP() << "no pseudo-terminal can be had here: " << error.what();
    }
    ASSERT_EQ(pipe(stop), 0);
    host->on_frame = [this](const sim::SimFrame& frame) { letters_seen.push_back(frame.letters); };
    server = std::thread([this] {
      const int watch[] = {stop[0]};
      host->Serve(watch, [](int) { return true; });
    });
  }
  // Writing to the pipe wakes Serve, whose callback returns true to end it. A test may call this
  // early: the second call finds nothing to join and returns.
  void TearDown() override {
    if (!server.joinable()) return;
    ASSERT_EQ(write(stop[1], "x", 1), 1);
    server.join();
    close(stop[0]);
    close(stop[1]);
  }

  std::string Exchange(port::SerialPort& serial, const std::vector<std::uint8_t>& frame,
                       std::size_t reply_length) {
    EXPECT_EQ(serial.Write(frame), frame.size());
    std::vector<std::uint8_t> reply(reply_length);
    const std::size_t got = serial.Read(reply);
    return std::string(reply.begin(), reply.begin() + static_cast<long>(got));
  }

  // Declared before the host, which is built on it, so that it is destroyed after the host.
  sim::SimBus bus;
  std::unique_ptr<sim::PtyHost> host;
  int stop[2] = {-1, -1};
  std::thread server;
  std::vector<std::string> letters_seen;  // read after the server stopped
};

TEST_F(PtyHostTest, TheSearchIsAnsweredThroughTheSlave) {
  port::PosixSerialPort serial;
  ASSERT_EQ(serial.Open(host->slave_path()), std::nullopt);
  serial.SetReadTimeouts({200, 1, 2000});
  EXPECT_EQ(Exchange(serial, testing_support::FrameBytes(0, "B"), 16), "A0000011T12345FE");
}

TEST_F(PtyHostTest, TheProgramCanCloseAndReopenThePort) {
  for (int round = 0; round < 3; ++round) {
    port::PosixSerialPort serial;
    ASSERT_EQ(serial.Open(host->slave_path()), std::nullopt) << "round " << round;
    serial.SetReadTimeouts({200, 1, 2000});
    EXPECT_EQ(Exchange(serial, testing_support::FrameBytes(0, "B"), 16), "A0000011T12345FE");
  }
  // Joining the server thread first makes its writes to letters_seen visible here.
  TearDown();
  EXPECT_EQ(letters_seen, (std::vector<std::string>{"B", "B", "B"}));
}

}  // namespace
