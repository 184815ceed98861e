// What the port tests of every kind of line ask alike: one read with when it
// ended, reads that get no answer, a reply that stops, and a whole reply
// that must not wait for a time-out.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "port/serial_port.h"

namespace port_test {

using Clock = std::chrono::steady_clock;

// Late is allowed up to this much, for a loaded machine; early never.
constexpr std::chrono::milliseconds kMargin{10'000};

// Runs one read of `count` bytes; returns the bytes and when it ended.
inline std::string ReadFrom(port::SerialPort& port, std::size_t count,
                            Clock::time_point* ended = nullptr) {
  std::vector<std::uint8_t> buffer(count);
  const std::size_t got = port.Read(buffer);
  if (ended != nullptr) *ended = Clock::now();
  return std::string(buffer.begin(), buffer.begin() + static_cast<long>(got));
}

// The far side says nothing: every read ends at its total limit, the
// multiplier times the count plus the constant, and a time-out is no gone
// line. One table for every kind of line.
inline void ExpectReadsWithNoAnswerToEndAtTheTotalLimit(port::SerialPort& port) {
  struct Case {
    port::ReadTimeouts timeouts;
    std::size_t count;
    std::chrono::milliseconds limit;
  };
  for (const Case& c : {Case{{300, 1, 300}, 250, std::chrono::milliseconds{550}},
                        Case{{200, 1, 200}, 250, std::chrono::milliseconds{450}},
                        Case{{20, 2, 30}, 10, std::chrono::milliseconds{50}}}) {
    SCOPED_TRACE(testing::Message()
                 << "interval " << c.timeouts.interval_ms << " ms, " << c.count << " bytes");
    port.SetReadTimeouts(c.timeouts);
    const auto start = Clock::now();
    Clock::time_point ended;
    EXPECT_EQ(ReadFrom(port, c.count, &ended), "");
    EXPECT_GE(ended - start, c.limit);
    EXPECT_LT(ended - start, c.limit + kMargin);
    EXPECT_FALSE(port.LineGone());
    EXPECT_EQ(port.LastReadEnd(), port::ReadEnd::time_limit);
  }
}

// The far side pauses within a reply, shorter than the interval, then stops;
// `send` puts bytes on the line from there.
inline void ExpectReplyThatStopsToReturnOneIntervalAfterItsLastByte(
    port::SerialPort& port, const std::function<void(const std::string&)>& send) {
  // Far longer than the pause, whatever else the machine does meanwhile.
  constexpr std::chrono::milliseconds kInterval{1000};
  // The total limit lies far beyond the interval and the margin.
  port.SetReadTimeouts({1000, 1, 30'000});
  Clock::time_point last_sent;
  std::thread device([&] {
    send("abc");
    // A pause shorter than the interval does not end the read.
    std::this_thread::sleep_for(std::chrono::milliseconds{20});
    last_sent = Clock::now();
    send("de");
  });
  Clock::time_point ended;
  const std::string got = ReadFrom(port, 100, &ended);
  device.join();
  EXPECT_EQ(got, "abcde");
  EXPECT_EQ(port.LastReadEnd(), port::ReadEnd::quiet);
  EXPECT_GE(ended - last_sent, kInterval);
  EXPECT_LT(ended - last_sent, kInterval + kMargin);
}

// The far side sends a reply of 20 bytes in two parts; `send` puts bytes on
// the line from there.
inline void ExpectCompleteReplyWithoutWaitingForATimeOut(
    port::SerialPort& port, const std::function<void(const std::string&)>& send) {
  // Every time-out is longer than a loaded machine takes for the pause:
  // ending before it shows that the read did not wait for one.
  port.SetReadTimeouts({10'000, 1, 30'000});
  std::thread device([&] {
    send("0123456789");
    std::this_thread::sleep_for(std::chrono::milliseconds{20});
    send("ABCDEFGHIJ");
  });
  const auto start = Clock::now();
  Clock::time_point ended;
  const std::string got = ReadFrom(port, 20, &ended);
  device.join();
  EXPECT_EQ(got, "0123456789ABCDEFGHIJ");
  EXPECT_EQ(port.LastReadEnd(), port::ReadEnd::full);
  EXPECT_LT(ended - start, std::chrono::milliseconds{10'000});
}

}  // namespace port_test
