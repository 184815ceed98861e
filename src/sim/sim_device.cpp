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
  ++logger.clock.frames;
  RunUntil(frame.arrival_us);
  it->second(*this, frame, out);
  return true;
}

void SimDevice::RunUntil(std::int64_t at_us) {
  constexpr std::uint32_t kSetBack = 3600;
  std::uint32_t now = logger.clock.At(at_us);
  const std::uint64_t every = logger.record_every_s;
  if (logger.running != 0 && every != 0 && logger.recorded_through &&
      now > *logger.recorded_through) {
    const logger::TChannelMasks masks = flash.NewestMasks().value_or(logger.ConfigMasks());
    for (std::uint64_t t = (*logger.recorded_through / every + 1) * every; t <= now; t += every) {
      const auto time = static_cast<std::uint32_t>(t);
      flash.Append({time, site.Values(masks, time)}, masks);
      logger.measurement_number = (logger.measurement_number + 1) & 0xFFFFFF;
      if (++logger.records_taken == logger.set_back_after && t >= kSetBack) {
        logger.clock.set_to -= kSetBack;
        now -= kSetBack;
        t -= kSetBack;
      }
    }
  }
  logger.recorded_through = now;
}

void SimDevice::Reply(SimResponder& out, const SimFrame& frame, std::string bytes) {
  if (faults.silent) return;
  bytes.resize(bytes.size() > faults.short_by ? bytes.size() - faults.short_by : 0);
  if (!bytes.empty()) out.Send(bytes, frame.arrival_us + answer_delay_us);
}

}  // namespace sim
