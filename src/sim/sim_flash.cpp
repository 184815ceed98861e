#include "sim/sim_flash.h"

#include "sim/sim_device.h"

namespace sim {

std::array<std::uint8_t, 96> SimFlash::SectorTable() const {
  std::array<std::uint8_t, 96> table{};
  for (std::size_t s = 0; s < 32; ++s) table[3 * s] = 0xFF;
  return table;
}

void RegisterFlashCommands(SimDevice&) {}

}  // namespace sim
