/*
 * Tests the in-memory port on a virtual clock, so time-outs and cuts can be checked to the
 * microsecond. A write hands its bytes to a scripted device, which queues an answer on the line
 * for a later virtual time. A read then moves the clock forward until the count has arrived, a
 * time limit ends the wait or the line is cut. The tests start with an open port, set the
 * time-outs before the read they govern, and schedule cuts in absolute clock time.
 */
#include "port/memory_port.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "support/open_error_printer.h"

namespace {

// A device that answers every write with a fixed text after a delay.
class Echo final : public port::LineEndpoint {
 public:
  std::string answer;
  std::int64_t delay_us = 1000;
  // The request's content is ignored. The delay counts from the arrival time passed in, and an
  // empty answer leaves the line silent, which lets a read time out.
  void OnHostBytes(std::span<const std::uint8_t>, std::int64_t arrival_us,
                   port::MemoryLine& line) override {
    if (!answer.empty()) line.SendToHost(answer, arrival_us + delay_us);
  }
};

// Members are built from top to bottom: the line needs the clock, and the port needs both the line
// and the device, so keep this order.
struct Line {
  port::VirtualClock clock;
  port::MemoryLine line{clock};
  Echo device;
  port::MemoryPort port{line, &device, "/dev/x"};
  Line() { port.Open("/dev/x"); }
};

TEST(MemoryPort, ReadWithNoAnswerEndsAtTheTotalLimit) {
  // The limit is the third value plus the second for each byte asked for: 300 + 1 * 250 = 550 ms,
  // and 200 + 1 * 250 = 450 ms.
  for (auto [timeouts, expect_ms] : {std::pair{port::ReadTimeouts{300, 1, 300}, 550},
                                     std::pair{port::ReadTimeouts{200, 1, 200}, 450}}) {
    Line l;
    l.port.SetReadTimeouts(timeouts);
    std::uint8_t buf[250];
    const std::int64_t start = l.clock.MonotonicUs();
    EXPECT_EQ(l.port.Read(buf), 0u);
    EXPECT_EQ(l.clock.MonotonicUs() - start, expect_ms * 1000);
    EXPECT_FALSE(l.port.LineGone());  // a time-out is no gone line
  }
}

TEST(MemoryPort, ReadReturnsWhenTheCountHasArrivedAndAShortReplyAfterTheInterval) {
  Line l;
  l.port.SetReadTimeouts({300, 1, 300});
  l.device.answer = "0123456789";
  const std::uint8_t req[] = {1};
  l.port.Write(req);
  std::uint8_t buf[10];
  EXPECT_EQ(l.port.Read(buf), 10u);
  EXPECT_LT(l.clock.MonotonicUs(), 5000);  // 1 ms delay + 11 byte times

  l.port.Write(req);
  const std::int64_t before = l.clock.MonotonicUs();
  std::uint8_t big[20];
  // The total limit for 20 bytes would be 1 * 20 + 300 = 320 ms, outside the tolerance below, so
  // the silence after the tenth byte must end this read.
  EXPECT_EQ(l.port.Read(big), 10u);
  // The last byte, then the 300 ms interval of silence.
  EXPECT_NEAR(static_cast<double>(l.clock.MonotonicUs() - before), 302000.0, 2500.0);
}

TEST(MemoryPort, PurgeDropsOnlyWhatHasArrived) {
  Line l;
  l.port.SetReadTimeouts({300, 1, 300});
  l.device.answer = "AB";
  l.device.delay_us = 5000;
  const std::uint8_t req[] = {1};
  l.port.Write(req);
  l.port.PurgeReceive();  // the answer is still on its way
  std::uint8_t buf[2];
  EXPECT_EQ(l.port.Read(buf), 2u);
  l.port.Write(req);
  // 20 ms outlasts the 5 ms delay and the byte times, so this time the whole answer has arrived
  // and the purge drops it.
  l.clock.AdvanceUs(20000);
  l.port.PurgeReceive();
  EXPECT_EQ(l.port.Read(buf), 0u);
}

// A failed open leaves the port as it was: open stays open, closed stays
// closed and takes nothing.
TEST(MemoryPort, ClosedOrHeldPortFailsAndSaysWhy) {
  struct Case {
    const char* name;
    void (*prepare)(Line&);
    const char* path;
    port::OpenCause cause;
  };
  const Case cases[] = {
      {"already open", [](Line&) {}, "/dev/x", port::OpenCause::busy},
      {"another path", [](Line& l) { l.port.Close(); }, "/dev/y", port::OpenCause::no_device},
      {"device pulled out",
       [](Line& l) {
         l.port.Close();
         l.port.CutLineAt(0);
       },
       "/dev/x", port::OpenCause::no_device},
      {"held by another program",
       [](Line& l) {
         l.port.Close();
         l.port.SetOpenFailure(port::OpenErrorFromErrno(EBUSY));
       },
       "/dev/x", port::OpenCause::busy},
      {"not permitted",
       [](Line& l) {
         l.port.Close();
         l.port.SetOpenFailure(port::OpenErrorFromErrno(EACCES));
       },
       "/dev/x", port::OpenCause::permission_denied},
      {"not a terminal",
       [](Line& l) {
         l.port.Close();
         l.port.SetOpenFailure(port::OpenErrorFromErrno(ENOTTY));
       },
       "/dev/x", port::OpenCause::not_a_terminal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Line l;
    c.prepare(l);
    const bool was_open = l.port.IsOpen();
    const auto error = l.port.Open(c.path);
    ASSERT_NE(error, std::nullopt);
    EXPECT_EQ(error->cause, c.cause);
    EXPECT_FALSE(error->system_text.empty());
    EXPECT_EQ(l.port.IsOpen(), was_open);
    // Only the open made by the fixture counts; the failed one adds nothing.
    EXPECT_EQ(l.port.OpenCount(), 1);
    const std::uint8_t req[] = {1};
    EXPECT_EQ(l.port.Write(req), was_open ? 1u : 0u);
  }
}

// Bytes already received don't save a read that is still waiting: "abc" is in by 1519 us, yet a
// read of 10 cut at 5000 us returns 0.
TEST(MemoryPort, ACutLineFailsTheReadThatWaitsAcrossItAndNoOther) {
  struct Case {
    const char* name;
    std::string answer;  // sent at 1 ms
    std::optional<std::int64_t> cut_us;
    std::size_t count;
    std::size_t got;
    bool gone;
    std::int64_t end_us;
  };
  // {300, 1, 300}: a read of 10 bytes times out at 310 ms.
  const Case cases[] = {
      {"time-out", "", std::nullopt, 10, 0, false, 310'000},
      {"cut while the reply comes", "abc", 5'000, 10, 0, true, 5'000},
      {"cut before the read", "abc", 0, 10, 0, true, 0},
      {"cut after the whole reply", "abc", 100'000, 3, 3, false, 1'000 + 3 * 173},
      {"cut after the time-out", "", 400'000, 10, 0, false, 310'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Line l;
    l.port.SetReadTimeouts({300, 1, 300});
    // Queued directly on the line, without a write, so the first byte starts at exactly 1 ms.
    if (!c.answer.empty()) l.line.SendToHost(c.answer, 1'000);
    if (c.cut_us) l.port.CutLineAt(*c.cut_us);
    std::vector<std::uint8_t> buffer(c.count);
    EXPECT_EQ(l.port.Read(buffer), c.got);
    EXPECT_EQ(l.port.LineGone(), c.gone);
    EXPECT_EQ(l.clock.MonotonicUs(), c.end_us);
  }
}

TEST(MemoryPort, AGoneLineStaysGoneUntilClosedAndThenOpensNoMore) {
  Line l;
  l.port.SetReadTimeouts({300, 1, 300});
  l.port.CutLineAt(5'000);
  std::uint8_t buffer[4];
  EXPECT_EQ(l.port.Read(buffer), 0u);
  ASSERT_TRUE(l.port.LineGone());
  // Fails at once: no time passes.
  EXPECT_EQ(l.port.Read(buffer), 0u);
  EXPECT_EQ(l.clock.MonotonicUs(), 5'000);
  EXPECT_EQ(l.port.Write(buffer), 0u);
  EXPECT_TRUE(l.port.WrittenBytes().empty());
  // Closing clears the gone state but does not mend the cut, so the open below still finds no
  // device.
  l.port.Close();
  EXPECT_FALSE(l.port.LineGone());
  const auto error = l.port.Open("/dev/x");
  ASSERT_NE(error, std::nullopt);
  EXPECT_EQ(error->cause, port::OpenCause::no_device);
}

// Looked at while idle, the line is gone from the time it is cut, and no
// time passes.
TEST(MemoryPort, CheckLineFindsTheCutFromItsTime) {
  Line l;
  l.port.CutLineAt(5'000);
  EXPECT_FALSE(l.port.CheckLine());
  // The cut time itself already counts as gone.
  l.clock.AdvanceToUs(5'000);
  EXPECT_TRUE(l.port.CheckLine());
  EXPECT_TRUE(l.port.LineGone());
  EXPECT_EQ(l.clock.MonotonicUs(), 5'000);
}

}  // namespace
