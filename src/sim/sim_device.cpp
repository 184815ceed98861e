#include "sim/sim_device.h"

namespace sim {

SimDevice::SimDevice(std::uint8_t address_, std::string entry_)
    : address(address_), entry(std::move(entry_)) {
  RegisterLoggerCommands(*this);
  RegisterFlashCommands(*this);
  RegisterProbeCommands(*this);
  RegisterBootloaderCommands(*this);
}

bool SimDevice::Handle(const SimFrame& frame, SimResponder& out) {
  auto it = handlers.find(frame.letters);
  if (it == handlers.end()) return false;
  it->second(*this, frame, out);
  return true;
}

void SimDevice::Reply(SimResponder& out, const SimFrame& frame, std::string bytes) {
  if (faults.silent) return;
  bytes.resize(bytes.size() > faults.short_by ? bytes.size() - faults.short_by : 0);
  if (!bytes.empty()) out.Send(bytes, frame.arrival_us + answer_delay_us);
}

}  // namespace sim
