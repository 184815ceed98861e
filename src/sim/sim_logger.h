// The simulated device's logger side: its clock, recording state and
// configuration, answering "DT", "DI" and "DR" and taking "DP", "DS",
// "DB" and "DF".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "logger/flash_block.h"

namespace sim {

inline constexpr std::uint32_t kDefaultClockStart = 331300800;  // 2010-07-01 12:00:00

// The logger's clock runs with the arrival time of the frames, `rate`
// seconds of its own to a second of theirs, on from the count it was last
// set to; its seconds tick at whole multiples of 1/rate of that time scale.
// Driven by the frames instead, it goes on `per_frame_s` seconds with each
// frame the device takes and stands still between them: the same requests
// then meet the same records however fast or slow the line and the host.
struct SimClock {
  std::uint32_t set_to = kDefaultClockStart;
  std::int64_t set_at_us = 0;
  double rate = 1;
  std::uint32_t per_frame_s = 0;  // 0: by time
  std::uint64_t frames = 0;       // taken by the device
  std::uint64_t set_at_frame = 0;

  std::uint32_t At(std::int64_t arrival_us) const;
};

struct SimLogger {
  SimLogger();

  SimClock clock;
  // Sets the clock; recording goes on from the new count, with nothing
  // recorded for the time the clock skipped.
  void SetClock(std::uint32_t count, std::int64_t arrival_us);

  std::uint8_t running = 0;              // the running flag as sent; 1 after "DB"
  std::uint32_t measurement_number = 0;  // 24 bits on the wire, one up a record
  std::uint32_t second_counter = 0;      // 24 bits on the wire
  std::array<std::uint8_t, 26> config{};
  // Six raw characters each, as received (zero bytes included).
  std::array<std::string, 16> serial_numbers;
  // A table to report in place of the one the flash gives, for tests of the
  // series walk.
  std::optional<std::array<std::uint8_t, 96>> sector_table;

  // While running, the logger takes a record at every count of its clock
  // that is a multiple of this (0: it records nothing).
  std::uint32_t record_every_s = 0;
  // The count up to which it has taken its records; nullopt until it first
  // looks at its clock.
  std::optional<std::uint32_t> recorded_through;
  // Once it has taken this many records since it started, its clock goes
  // back an hour, as a clock set back by hand: the records after it repeat
  // the times of the hour before. None: it never does.
  std::optional<std::uint64_t> set_back_after;
  std::uint64_t records_taken = 0;
  // Sets the running flag and the interval at `arrival_us`: the first
  // record comes at the next multiple of the interval.
  void StartRecording(std::uint32_t every_s, std::int64_t arrival_us);

  // The channel masks of quantities 1 to 9 in the configuration.
  logger::TChannelMasks ConfigMasks() const;
};

// A logger time as the measurement file shows it, "2006-03-18T12:00:00"
// (the summer hour included; a blank may stand for the T), or a count of
// seconds since 2000; nullopt for a time the logger's clock never shows.
std::optional<std::uint32_t> ParseLoggerTime(std::string_view text);

}  // namespace sim
