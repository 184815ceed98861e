// The slow line on the in-memory line: its delay on every read time-out,
// and a reply that comes after its read's time-out dropped, never taken for
// the next one.
#include "port/slow_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "port/memory_port.h"

namespace {

// A device that answers each write with the next of its answers, each
// after its own delay.
class LateDevice final : public port::LineEndpoint {
 public:
  std::vector<std::pair<std::string, std::int64_t>> answers;  // text, delay in µs
  void OnHostBytes(std::span<const std::uint8_t>, std::int64_t arrival_us,
                   port::MemoryLine& line) override {
    if (next_ >= answers.size()) return;
    const auto& [text, delay_us] = answers[next_++];
    line.SendToHost(text, arrival_us + delay_us);
  }

 private:
  std::size_t next_ = 0;
};

struct Line {
  explicit Line(std::uint32_t delay_ms)
      : slow(std::make_unique<port::MemoryPort>(line, &device, "/dev/x"), delay_ms) {
    slow.Open("/dev/x");
    slow.SetReadTimeouts({300, 1, 300});
  }
  // A request: the purge that opens it, its byte, then a read of `count`.
  std::string Exchange(std::size_t count) {
    slow.PurgeReceive();
    const std::uint8_t request[] = {1};
    slow.Write(request);
    std::string reply(count, '\0');
    reply.resize(slow.Read({reinterpret_cast<std::uint8_t*>(reply.data()), count}));
    return reply;
  }
  port::VirtualClock clock;
  port::MemoryLine line{clock};
  LateDevice device;
  port::SlowLine slow;
};

TEST(SlowLine, AddsItsDelayToTheReadTimeOuts) {
  EXPECT_EQ(port::WithLineDelay({300, 1, 300}, 400), (port::ReadTimeouts{700, 1, 700}));
  // An interval of 0 stays unused.
  EXPECT_EQ(port::WithLineDelay({0, 0, 300}, 400), (port::ReadTimeouts{0, 0, 700}));
  Line l(400);
  l.device.answers = {{"0123456789", 600'000}};  // past 310 ms, within 710
  EXPECT_EQ(l.Exchange(10), "0123456789");
}

TEST(SlowLine, AReplyAfterItsTimeOutIsDroppedNeverTakenForTheNext) {
  for (const std::uint32_t delay_ms : {0u, 400u}) {
    SCOPED_TRACE(delay_ms);
    Line l(delay_ms);
    // The first reply starts just after its read has given up; the second
    // comes in time.
    const std::int64_t late_us = (310 + delay_ms) * 1000 + 50'000;
    l.device.answers = {{"FIRST-REPLY", late_us}, {"SECOND", 1'000}};
    EXPECT_EQ(l.Exchange(11), "");
    EXPECT_EQ(l.Exchange(6), "SECOND");
  }
}

TEST(SlowLine, AReplyCutShortByItsTotalTimeOutHasItsRestDropped) {
  Line l(0);
  // Its first half comes at 100 ms, so that the total time-out (310 ms)
  // ends the read before the interval (300 ms) after that half does.
  l.device.answers = {{"01234", 100'000}, {"NEXT", 1'000}};
  EXPECT_EQ(l.Exchange(10), "01234");
  EXPECT_EQ(l.slow.LastReadEnd(), port::ReadEnd::time_limit);
  // The rest of the cut reply follows, later.
  l.line.SendToHost("56789", l.clock.MonotonicUs() + 100'000);
  EXPECT_EQ(l.Exchange(4), "NEXT");
}

// A reply that ended in quiet is whole: the next request goes out at once,
// without waiting for the line to fall quiet again.
TEST(SlowLine, AReplyThatEndedInQuietCostsNoFurtherWait) {
  Line l(0);
  l.device.answers = {{"01234", 1'000}, {"NEXT", 1'000}};
  EXPECT_EQ(l.Exchange(10), "01234");
  EXPECT_EQ(l.slow.LastReadEnd(), port::ReadEnd::quiet);
  const std::int64_t ended = l.clock.MonotonicUs();
  l.slow.PurgeReceive();
  EXPECT_EQ(l.clock.MonotonicUs(), ended);
  EXPECT_EQ(l.Exchange(4), "NEXT");
}

}  // namespace
