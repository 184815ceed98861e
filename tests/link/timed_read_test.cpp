// The timed read and what a fixed-length reply comes to.
#include "link/timed_read.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "link/hex_codec.h"
#include "support/link_fixture.h"

namespace {

using devlink::Outcome;
using testing_support::LinkFixture;

TEST(ReplyLength, ACountShortOfTheLengthIsNoReplyOrAShortOne) {
  struct Case {
    std::uint32_t received;
    std::uint32_t expected;
    Outcome status;
  };
  for (const Case& c : {Case{0, 212, Outcome::no_answer}, Case{1, 212, Outcome::short_reply},
                        Case{211, 212, Outcome::short_reply}, Case{212, 212, Outcome::ok},
                        Case{0, 0, Outcome::no_answer}}) {
    EXPECT_EQ(devlink::LengthOutcome(c.received, c.expected), c.status)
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
    Outcome status;
    std::optional<std::uint32_t> value;
    std::uint32_t received;
  };
  const std::vector<Case> cases = {
      {"whole", "0000BEEF", Outcome::ok, 0xBEEF, 8},
      {"silent", std::nullopt, Outcome::no_answer, std::nullopt, 0},
      {"short", "0000BEE", Outcome::short_reply, std::nullopt, 7},
      {"a lower-case digit", "0000beef", Outcome::garbled_reply, std::nullopt, 8},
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
