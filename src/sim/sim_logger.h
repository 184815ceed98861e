// The simulated device's logger side: its clock, recording state and
// configuration, answering "DT", "DI" and "DR" and taking "DP", "DS",
// "DB" and "DF".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace sim {

struct SimLogger {
  SimLogger();

  // The clock runs with the arrival time of the frames: the count at a
  // frame is the frame's arrival in seconds plus this offset.
  std::int64_t clock_offset_s = 331300800;  // 2010-07-01 12:00:00 at time 0
  std::uint32_t ClockAt(std::int64_t arrival_us) const;
  void SetClock(std::uint32_t count, std::int64_t arrival_us);

  std::uint8_t running = 0;  // the running flag as sent; 1 after "DB"
  std::uint32_t measurement_number = 0;  // 24 bits on the wire
  std::uint32_t second_counter = 0;      // 24 bits on the wire
  std::array<std::uint8_t, 26> config{};
  // Six raw characters each, as received (zero bytes included).
  std::array<std::string, 16> serial_numbers;
  // A table to report in place of the one the flash gives, for tests of the
  // series walk.
  std::optional<std::array<std::uint8_t, 96>> sector_table;
};

}  // namespace sim
