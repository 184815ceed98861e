// Every request the program sends, in one table: command letters, payload
// length, how the exchange runs, the wait before the reply is read and the
// reply length. Frames are 23 bytes 0xFF, the address byte, the letters and
// the payload; replies carry no envelope.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace devlink {

enum class Exchange { plain_send, timed_read, deferred_read, sequence };

struct CommandRow {
  std::string_view letters;
  std::uint16_t payload_length;
  Exchange exchange;
  std::uint16_t wait_ms;       // before the read (timed) or the timer delay (deferred)
  std::uint16_t reply_length;  // 0 when nothing is read
};

inline constexpr std::size_t kSyncLength = 23;
inline constexpr std::uint8_t kSyncByte = 0xFF;
inline constexpr std::uint8_t kBroadcastAddress = 0x00;
inline constexpr std::uint8_t kDefaultDeviceAddress = 254;

inline constexpr std::array<CommandRow, 23> kCommands{{
    {"B", 0, Exchange::deferred_read, 300, 256},
    {"RE", 0, Exchange::timed_read, 100, 250},
    {"DR", 0, Exchange::timed_read, 100, 148},
    {"DI", 0, Exchange::timed_read, 100, 212},
    {"DT", 0, Exchange::timed_read, 100, 8},
    {"DP", 8, Exchange::plain_send, 0, 0},
    {"DS", 148, Exchange::plain_send, 0, 0},
    {"DB", 0, Exchange::plain_send, 0, 0},
    {"DF", 0, Exchange::plain_send, 0, 0},
    {"RR", 4, Exchange::sequence, 10, 512},  // payload goes out as a separate write
    {"1W", 16, Exchange::sequence, 100, 0},
    {"1S", 0, Exchange::timed_read, 120, 16},
    {"RF", 0, Exchange::deferred_read, 200, 5},
    {"W", 0, Exchange::deferred_read, 10, 5},
    {"RH", 0, Exchange::deferred_read, 200, 4},
    {"SA", 250, Exchange::plain_send, 0, 0},
    {"SQ", 4, Exchange::plain_send, 0, 0},
    {"SO", 0, Exchange::plain_send, 0, 0},
    {"SR", 2, Exchange::plain_send, 0, 0},
    {"SC", 4, Exchange::plain_send, 0, 0},
    {"L", 0, Exchange::sequence, 100, 0},
    {"LD", 0, Exchange::sequence, 0, 1},
    {"LV", 0, Exchange::deferred_read, 200, 5},
}};

constexpr const CommandRow& Command(std::string_view letters) {
  for (const auto& c : kCommands)
    if (c.letters == letters) return c;
  throw "unknown command";  // only reachable at compile time for a typo
}

constexpr std::optional<CommandRow> FindCommand(std::string_view letters) {
  for (const auto& c : kCommands)
    if (c.letters == letters) return c;
  return std::nullopt;
}

constexpr std::size_t FrameLength(const CommandRow& c) {
  return kSyncLength + 1 + c.letters.size() + c.payload_length;
}

}  // namespace devlink
