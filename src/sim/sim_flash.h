// The simulated logger's flash: 32 sectors of 256 blocks of 256 bytes,
// holding recorded series.
#pragma once

#include <array>
#include <cstdint>

namespace sim {

struct SimFlash {
  // The 96-byte sector table of the logger state: per sector its series
  // tag (0xFF free) and the fill of the sector.
  std::array<std::uint8_t, 96> SectorTable() const;
};

}  // namespace sim
