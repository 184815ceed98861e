#include "sim/sim_logger.h"

#include <algorithm>
#include <span>
#include <vector>

#include "link/hex_codec.h"
#include "port/bytes.h"
#include "sim/sim_device.h"

namespace sim {
namespace {

constexpr std::size_t kConfigHexLength = 52;
constexpr std::size_t kSerialLength = 6;

void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::string StateReply(const SimDevice& device) {
  const SimLogger& logger = device.logger;
  std::vector<std::uint8_t> state{0, 0, 0, logger.running};
  AppendBigEndian(state, logger.measurement_number, 3);
  AppendBigEndian(state, logger.second_counter, 3);
  const auto table = logger.sector_table.value_or(device.flash.SectorTable());
  state.insert(state.end(), table.begin(), table.end());
  return devlink::EncodeHex(state);
}

std::string ConfigReply(const SimLogger& logger) {
  std::string reply = devlink::EncodeHex(logger.config);
  for (const auto& serial : logger.serial_numbers) reply += serial;
  return reply;
}

// "DS": the image in hex and the raw serial numbers; a frame that does not
// fit is dropped, as the logger drops it.
void TakeConfig(SimLogger& logger, const std::string& payload) {
  if (payload.size() != kConfigHexLength + 16 * kSerialLength) return;
  const auto image = devlink::DecodeHex(port::AsBytes(payload.substr(0, kConfigHexLength)));
  if (!image) return;
  std::copy(image->begin(), image->end(), logger.config.begin());
  for (std::size_t k = 0; k < 16; ++k)
    logger.serial_numbers[k] = payload.substr(kConfigHexLength + k * kSerialLength, kSerialLength);
}

}  // namespace

SimLogger::SimLogger() { serial_numbers.fill(std::string(kSerialLength, 'F')); }

std::uint32_t SimLogger::ClockAt(std::int64_t arrival_us) const {
  return static_cast<std::uint32_t>(arrival_us / 1'000'000 + clock_offset_s);
}

void SimLogger::SetClock(std::uint32_t count, std::int64_t arrival_us) {
  clock_offset_s = std::int64_t{count} - arrival_us / 1'000'000;
}

void RegisterLoggerCommands(SimDevice& device) {
  device.handlers["DT"] = [](SimDevice& d, const SimFrame& frame, SimResponder& out) {
    const std::uint32_t count = d.logger.ClockAt(frame.arrival_us);
    std::vector<std::uint8_t> bytes;
    AppendBigEndian(bytes, count, 4);
    d.Reply(out, frame, devlink::EncodeHex(bytes));
  };
  device.handlers["DP"] = [](SimDevice& d, const SimFrame& frame, SimResponder&) {
    if (frame.payload.size() != 8) return;
    if (const auto count = devlink::DecodeHexNumber(port::AsBytes(frame.payload)))
      d.logger.SetClock(*count, frame.arrival_us);
  };
  device.handlers["DI"] = [](SimDevice& d, const SimFrame& frame, SimResponder& out) {
    d.Reply(out, frame, StateReply(d));
  };
  device.handlers["DR"] = [](SimDevice& d, const SimFrame& frame, SimResponder& out) {
    d.Reply(out, frame, ConfigReply(d.logger));
  };
  device.handlers["DS"] = [](SimDevice& d, const SimFrame& frame, SimResponder&) {
    TakeConfig(d.logger, frame.payload);
  };
  device.handlers["DB"] = [](SimDevice& d, const SimFrame&, SimResponder&) {
    d.logger.running = 1;
  };
  device.handlers["DF"] = [](SimDevice& d, const SimFrame&, SimResponder&) {
    d.logger.running = 0;
  };
}

}  // namespace sim
