#include "port/memory_port.h"

#include <gtest/gtest.h>

namespace {

// A device that answers every write with a fixed text after a delay.
class Echo final : public port::LineEndpoint {
 public:
  std::string answer;
  std::int64_t delay_us = 1000;
  void OnHostBytes(std::span<const std::uint8_t>, std::int64_t arrival_us,
                   port::MemoryLine& line) override {
    if (!answer.empty()) line.SendToHost(answer, arrival_us + delay_us);
  }
};

struct Line {
  port::VirtualClock clock;
  port::MemoryLine line{clock};
  Echo device;
  port::MemoryPort port{line, &device, "/dev/x"};
  Line() { port.Open("/dev/x"); }
};

TEST(MemoryPort, ReadWithNoAnswerEndsAtTheTotalLimit) {
  for (auto [timeouts, expect_ms] : {std::pair{port::ReadTimeouts{300, 1, 300}, 550},
                                     std::pair{port::ReadTimeouts{200, 1, 200}, 450}}) {
    Line l;
    l.port.SetReadTimeouts(timeouts);
    std::uint8_t buf[250];
    const std::int64_t start = l.clock.MonotonicUs();
    EXPECT_EQ(l.port.Read(buf), 0u);
    EXPECT_EQ(l.clock.MonotonicUs() - start, expect_ms * 1000);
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
  l.clock.AdvanceUs(20000);
  l.port.PurgeReceive();
  EXPECT_EQ(l.port.Read(buf), 0u);
}

TEST(MemoryPort, ClosedOrHeldPortFails) {
  Line l;
  EXPECT_FALSE(l.port.Open("/dev/x"));  // already open
  l.port.Close();
  l.port.SetHeldByOtherProgram(true);
  EXPECT_FALSE(l.port.Open("/dev/x"));
  const std::uint8_t req[] = {1};
  EXPECT_EQ(l.port.Write(req), 0u);
}

}  // namespace
