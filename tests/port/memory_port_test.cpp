#include "port/memory_port.h"

#include <gtest/gtest.h>

namespace {

// A device that answers every write with a fixed text after a delay.
class Echo final : public port::LineEndpoint {
 public:
  std::string answer;
  std::int64_t delay_us = 1000;
  void on_host_bytes(std::span<const std::uint8_t>, std::int64_t arrival_us,
                     port::MemoryLine& line) override {
    if (!answer.empty()) line.send_to_host(answer, arrival_us + delay_us);
  }
};

struct Line {
  port::VirtualClock clock;
  port::MemoryLine line{clock};
  Echo device;
  port::MemoryPort port{line, &device, "/dev/x"};
  Line() { port.open("/dev/x"); }
};

TEST(MemoryPort, ReadWithNoAnswerEndsAtTheTotalLimit) {
  for (auto [timeouts, expect_ms] : {std::pair{port::ReadTimeouts{300, 1, 300}, 550},
                                     std::pair{port::ReadTimeouts{200, 1, 200}, 450}}) {
    Line l;
    l.port.set_read_timeouts(timeouts);
    std::uint8_t buf[250];
    const std::int64_t start = l.clock.monotonic_us();
    EXPECT_EQ(l.port.read(buf), 0u);
    EXPECT_EQ(l.clock.monotonic_us() - start, expect_ms * 1000);
  }
}

TEST(MemoryPort, ReadReturnsWhenTheCountHasArrivedAndAShortReplyAfterTheInterval) {
  Line l;
  l.port.set_read_timeouts({300, 1, 300});
  l.device.answer = "0123456789";
  const std::uint8_t req[] = {1};
  l.port.write(req);
  std::uint8_t buf[10];
  EXPECT_EQ(l.port.read(buf), 10u);
  EXPECT_LT(l.clock.monotonic_us(), 5000);  // 1 ms delay + 11 byte times

  l.port.write(req);
  const std::int64_t before = l.clock.monotonic_us();
  std::uint8_t big[20];
  EXPECT_EQ(l.port.read(big), 10u);
  // The last byte, then the 300 ms interval of silence.
  EXPECT_NEAR(static_cast<double>(l.clock.monotonic_us() - before), 302000.0, 2500.0);
}

TEST(MemoryPort, PurgeDropsOnlyWhatHasArrived) {
  Line l;
  l.port.set_read_timeouts({300, 1, 300});
  l.device.answer = "AB";
  l.device.delay_us = 5000;
  const std::uint8_t req[] = {1};
  l.port.write(req);
  l.port.purge_receive();  // the answer is still on its way
  std::uint8_t buf[2];
  EXPECT_EQ(l.port.read(buf), 2u);
  l.port.write(req);
  l.clock.advance_us(20000);
  l.port.purge_receive();
  EXPECT_EQ(l.port.read(buf), 0u);
}

TEST(MemoryPort, ClosedOrHeldPortFails) {
  Line l;
  EXPECT_FALSE(l.port.open("/dev/x"));  // already open
  l.port.close();
  l.port.set_held_by_other_program(true);
  EXPECT_FALSE(l.port.open("/dev/x"));
  const std::uint8_t req[] = {1};
  EXPECT_EQ(l.port.write(req), 0u);
}

}  // namespace
