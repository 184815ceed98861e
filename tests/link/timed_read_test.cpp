// The timed read and what a fixed-length reply comes to.
#include "link/timed_read.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "link/hex_codec.h"
#include "support/link_fixture.h"

namespace {

using devlink::ReplyStatus;
using testing_support::LinkFixture;

TEST(ReplyLength, ACountShortOfTheLengthIsNoReplyOrAShortOne) {
  struct Case {
    std::uint32_t received;
    std::uint32_t expected;
    ReplyStatus status;
  };
  for (const Case& c : {Case{0, 212, ReplyStatus::no_reply}, Case{1, 212, ReplyStatus::short_reply},
                        Case{211, 212, ReplyStatus::short_reply}, Case{212, 212, ReplyStatus::ok},
                        Case{0, 0, ReplyStatus::no_reply}}) {
    EXPECT_EQ(devlink::LengthStatus(c.received, c.expected), c.status)
        << c.received << " of " << c.expected;
  }
}

// The device answers "DT" with `reply`; the decode takes it as a number.
devlink::TReadResult<std::uint32_t> ReadAnswer(LinkFixture& f, std::optional<std::string> reply) {
  if (reply) {
    f.device.handlers["DT"] = [reply](sim::SimDevice& d, const sim::SimFrame& frame,
                                      sim::SimResponder& out) { d.Reply(out, frame, *reply); };
  } else {
    f.device.faults.silent = true;
  }
  return devlink::ReadDecoded<std::uint32_t>(f.link, "DT", [](std::span<const std::uint8_t> text) {
    return devlink::DecodeHexNumber(text);
  });
}

TEST(ReadDecoded, OnlyAWholeReplyIsDecoded) {
  struct Case {
    const char* name;
    std::optional<std::string> reply;
    ReplyStatus status;
    std::optional<std::uint32_t> value;
    std::uint32_t received;
  };
  const std::vector<Case> cases = {
      {"whole", "0000BEEF", ReplyStatus::ok, 0xBEEF, 8},
      {"silent", std::nullopt, ReplyStatus::no_reply, std::nullopt, 0},
      {"short", "0000BEE", ReplyStatus::short_reply, std::nullopt, 7},
      {"a lower-case digit", "0000beef", ReplyStatus::bad_digit, std::nullopt, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkFixture f;
    const auto result = ReadAnswer(f, c.reply);
    EXPECT_EQ(result.Status, c.status);
    EXPECT_EQ(result.Value, c.value);
    EXPECT_EQ(result.Counts.Sent, 26u);
    EXPECT_EQ(result.Counts.Received, c.received);
  }
}

TEST(TimedRead, PurgesSendsWaitsThenReadsTheReplyLength) {
  LinkFixture f;
  ReadAnswer(f, "0000BEEF");
  using Kind = port::PortEvent::Kind;
  const auto& events = f.port->Events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, Kind::purge_receive);
  EXPECT_EQ(events[1].kind, Kind::purge_transmit);
  EXPECT_EQ(events[2].kind, Kind::write);
  EXPECT_EQ(events[3].kind, Kind::read);
  EXPECT_EQ(events[3].requested, 8u);
  EXPECT_GE(events[3].time_us - events[2].time_us, 100'000);
}

}  // namespace
