#include "sim/sim_logger.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <vector>

#include "link/hex_codec.h"
#include "logger/clock.h"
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

std::uint32_t SimClock::At(std::int64_t arrival_us) const {
  if (per_frame_s != 0)
    return static_cast<std::uint32_t>(set_to + (frames - set_at_frame) * per_frame_s);
  // Setting the clock changes its count, not the phase of its ticks, as a
  // clock chip's divider runs on; the count wraps at 2^32 as the logger's.
  auto ticks = [&](std::int64_t us) {
    return static_cast<std::int64_t>(std::floor(static_cast<double>(us) * rate / 1e6));
  };
  return static_cast<std::uint32_t>(std::int64_t{set_to} + ticks(arrival_us) - ticks(set_at_us));
}

void SimLogger::SetClock(std::uint32_t count, std::int64_t arrival_us) {
  clock.set_to = count;
  clock.set_at_us = arrival_us;
  clock.set_at_frame = clock.frames;
  recorded_through = count;
}

void SimLogger::StartRecording(std::uint32_t every_s, std::int64_t arrival_us) {
  running = 1;
  record_every_s = every_s;
  recorded_through = clock.At(arrival_us);
}

logger::TChannelMasks SimLogger::ConfigMasks() const {
  logger::TChannelMasks masks{};
  std::copy_n(config.begin() + 1, masks.size(), masks.begin());
  return masks;
}

std::optional<std::uint32_t> ParseLoggerTime(std::string_view text) {
  auto number = [&](std::size_t& at, std::size_t max_digits) -> std::optional<unsigned long> {
    unsigned long value = 0;
    const std::size_t end = std::min(text.size(), at + max_digits);
    const auto [last, ec] = std::from_chars(text.data() + at, text.data() + end, value);
    if (ec != std::errc{}) return std::nullopt;
    at = static_cast<std::size_t>(last - text.data());
    return value;
  };
  std::size_t at = 0;
  const auto first = number(at, 10);
  if (first && at == text.size()) {
    if (*first > logger::kLargestCount) return std::nullopt;
    return static_cast<std::uint32_t>(*first);
  }
  // Year, month, day, hour, minute, second, each after its separator.
  std::array<unsigned long, 6> fields{};
  at = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) {
      const char expected = i < 3 ? '-' : i == 3 ? 'T' : ':';
      if (at >= text.size()) return std::nullopt;
      if (text[at] == expected) {
        ++at;
      } else if (i == 3 && text[at] == ' ') {
        while (at < text.size() && text[at] == ' ') ++at;
      } else {
        return std::nullopt;
      }
    }
    const auto field = number(at, i == 0 ? 4 : 2);
    if (!field) return std::nullopt;
    fields[i] = *field;
  }
  if (at != text.size()) return std::nullopt;
  const port::LocalDateTime local{static_cast<int>(fields[0]), static_cast<int>(fields[1]),
                                  static_cast<int>(fields[2]), static_cast<int>(fields[3]),
                                  static_cast<int>(fields[4]), static_cast<int>(fields[5])};
  if (local.month < 1 || local.month > 12 || local.day < 1) return std::nullopt;
  const auto count = logger::LocalTimeToDevice(local);
  // A day past the month's end, a field out of range or an hour that the
  // start of summer time skips shows otherwise than written.
  if (!count || logger::DeviceTimeToText(*count) != logger::DateText(local)) return std::nullopt;
  return count;
}

void RegisterLoggerCommands(SimDevice& device) {
  device.handlers["DT"] = [](SimDevice& d, const SimFrame& frame, SimResponder& out) {
    const std::uint32_t count = d.logger.clock.At(frame.arrival_us);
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
