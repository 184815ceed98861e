#include "logger/logger_config.h"

#include <algorithm>

#include "link/hex_codec.h"
#include "logger/logger_messages.h"

namespace logger {
namespace {

constexpr std::size_t ParameterOffset(ConfigParameter parameter) {
  return parameter == ConfigParameter::offs ? 10 : 18;
}

}  // namespace

std::array<std::string, 8> ChannelBitNames(std::size_t list) {
  std::array<std::string, 8> names{"1", "2", "3", "4", "5", "6", "7", "8"};
  if (list == 0) {
    names[0] = "auto_start";
    names[1] = "overwrite";
  }
  return names;
}

const char* ParameterName(ConfigParameter parameter) {
  return parameter == ConfigParameter::offs ? "OFFS" : "DIVS";
}

std::uint16_t GetParameter(const TLoggerConfigImage& image, ConfigParameter parameter) {
  const std::size_t at = ParameterOffset(parameter);
  return static_cast<std::uint16_t>(image.Bytes[at] << 8 | image.Bytes[at + 1]);
}

void SetParameter(TLoggerConfigImage& image, ConfigParameter parameter, std::uint16_t value) {
  const std::size_t at = ParameterOffset(parameter);
  image.Bytes[at] = static_cast<std::uint8_t>(value >> 8);
  image.Bytes[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

std::optional<std::string> ParameterRangeError(ConfigParameter parameter, std::int64_t value) {
  if (value >= kParameterMin && value <= kParameterMax) return std::nullopt;
  return msg::OutOfRange(ParameterName(parameter), value, kParameterMin, kParameterMax);
}

std::optional<TLoggerConfig> ParseLoggerConfigReply(std::span<const std::uint8_t> text) {
  if (text.size() < kConfigTextLength) return std::nullopt;
  const auto bytes = devlink::DecodeHex(text.first(2 * kConfigImageBytes));
  if (!bytes) return std::nullopt;
  TLoggerConfig config;
  std::copy(bytes->begin(), bytes->end(), config.Image.Bytes.begin());
  for (std::size_t k = 0; k < kSerialNumberCount; ++k) {
    const auto field =
        text.subspan(2 * kConfigImageBytes + k * kSerialNumberLength, kSerialNumberLength);
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    config.Serials[k].assign(field.begin(), end);
  }
  return config;
}

std::string BuildLoggerConfigPayload(const TLoggerConfigImage& image,
                                     const SerialNumbers& serials) {
  std::string payload = devlink::EncodeHex(image.Bytes);
  for (const std::string& serial : serials) {
    std::string field = serial.substr(0, kSerialNumberLength);
    field.resize(kSerialNumberLength, '\0');
    payload += field;
  }
  return payload;
}

}  // namespace logger
