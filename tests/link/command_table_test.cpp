// The command table against the protocol as the devices know it: every
// request with its letters, the bytes of its frame, its payload, how its
// reply is read, the wait and the reply length. The rows here are written
// from the protocol's description, not from devlink::kCommands, because the
// simulator parses frames with kCommands and so cannot notice a wrong row.
#include "link/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace {

using devlink::Exchange;

struct ProtocolRow {
  std::string_view letters;
  std::size_t frame;        // the first write: sync run, address, letters, payload
  std::size_t later_write;  // characters sent as a write of their own after the frame
  std::size_t payload;      // the payload inside the frame
  Exchange exchange;
  unsigned wait_ms;   // before the read, the timer delay, or the sequence's wait
  std::size_t reply;  // bytes read (expected, for a deferred read)
};

// In the order the protocol lists them.
constexpr ProtocolRow kProtocol[] = {
    {"B", 25, 0, 0, Exchange::deferred_read, 300, 256},    // 8 characters per device
    {"RE", 26, 0, 0, Exchange::timed_read, 100, 250},      // probe record, hex
    {"DR", 26, 0, 0, Exchange::timed_read, 100, 52 + 96},  // logger config + serial numbers
    {"DI", 26, 0, 0, Exchange::timed_read, 100, 212},      // logger state
    {"DT", 26, 0, 0, Exchange::timed_read, 100, 8},        // clock, 8 hex digits
    {"DP", 34, 0, 8, Exchange::plain_send, 0, 0},          // clock, 8 hex digits
    {"DS", 174, 0, 52 + 96, Exchange::plain_send, 0, 0},   // 26 record bytes + 16 x 6
    {"DB", 26, 0, 0, Exchange::plain_send, 0, 0},
    {"DF", 26, 0, 0, Exchange::plain_send, 0, 0},
    {"RR", 26, 4, 0, Exchange::sequence, 10, 512},    // sector + block, one 256-byte block
    {"1W", 42, 0, 16, Exchange::sequence, 100, 0},    // 16 characters "F"
    {"1S", 26, 0, 0, Exchange::timed_read, 120, 16},  // one sensor code
    {"RF", 26, 0, 0, Exchange::deferred_read, 200, 5},
    {"W", 25, 0, 0, Exchange::deferred_read, 10, 5},
    {"RH", 26, 0, 0, Exchange::deferred_read, 200, 4},
    {"SA", 276, 0, 250, Exchange::plain_send, 0, 0},  // probe record, 125 bytes in hex
    {"SQ", 30, 0, 4, Exchange::plain_send, 0, 0},     // pll16 and div16, a byte each
    {"SO", 26, 0, 0, Exchange::plain_send, 0, 0},
    {"SR", 28, 0, 2, Exchange::plain_send, 0, 0},  // channel mask of CLB1
    {"SC", 30, 0, 4, Exchange::plain_send, 0, 0},  // two low bytes of param1
    {"L", 25, 0, 0, Exchange::sequence, 100, 0},   // bootloader entry
    {"LD", 26, 0, 0, Exchange::sequence, 0, 1},    // one byte per HEX line
    {"LV", 26, 0, 0, Exchange::deferred_read, 200, 5},
};

const char* ExchangeName(Exchange e) {
  switch (e) {
    case Exchange::plain_send: return "plain send";
    case Exchange::timed_read: return "timed read";
    case Exchange::deferred_read: return "deferred read";
    case Exchange::sequence: return "sequence";
  }
  return "?";
}

TEST(CommandTable, EveryRowAgreesWithTheProtocol) {
  ASSERT_EQ(devlink::kCommands.size(), std::size(kProtocol));
  for (std::size_t i = 0; i < devlink::kCommands.size(); ++i) {
    const ProtocolRow& want = kProtocol[i];
    const devlink::CommandRow& row = devlink::kCommands[i];
    SCOPED_TRACE("row " + std::to_string(i) + " \"" + std::string(want.letters) + "\"");
    ASSERT_EQ(row.letters, want.letters);
    // The table's payload is all the command's characters after its
    // letters, whether in the frame or in the write that follows it.
    EXPECT_EQ(row.payload_length, want.payload + want.later_write);
    EXPECT_EQ(devlink::FrameLength(row), want.frame + want.later_write);
    EXPECT_EQ(devlink::kSyncLength + 1 + want.letters.size() + want.payload, want.frame)
        << "the frame is the sync run, the address, the letters and the payload";
    EXPECT_EQ(row.exchange, want.exchange)
        << ExchangeName(row.exchange) << " instead of " << ExchangeName(want.exchange);
    EXPECT_EQ(row.wait_ms, want.wait_ms);
    EXPECT_EQ(row.reply_length, want.reply);
  }
}

TEST(CommandTable, LettersAreUniqueAndFoundByName) {
  std::set<std::string_view> seen;
  for (const auto& row : devlink::kCommands) {
    EXPECT_TRUE(seen.insert(row.letters).second) << row.letters;
    ASSERT_TRUE(devlink::FindCommand(row.letters)) << row.letters;
    EXPECT_EQ(&devlink::Command(row.letters), &row);
  }
  EXPECT_FALSE(devlink::FindCommand("XX"));
  EXPECT_FALSE(devlink::FindCommand(""));
}

}  // namespace
