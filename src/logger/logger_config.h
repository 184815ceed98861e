// The logger configuration on the wire: the 26-byte image in hex, then the
// 16 sensor serial numbers of 6 raw characters each. The "DR" reply carries
// these 148 characters bare; the "DS" frame carries them as its payload.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "logger/logger_config_image.h"

namespace logger {

inline constexpr std::size_t kConfigImageBytes = 26;
inline constexpr std::size_t kSerialNumberCount = 16;
inline constexpr std::size_t kSerialNumberLength = 6;
inline constexpr std::size_t kConfigTextLength =
    2 * kConfigImageBytes + kSerialNumberCount * kSerialNumberLength;  // 148
inline constexpr std::size_t kChannelMaskCount = 10;                   // bytes 0 to 9: CH0 to CH9

// The names of the eight bits of channel mask `list` (0 to 9), bit 0
// first: "auto_start" and "overwrite" lead mask 0, the others are "1" to "8".
std::array<std::string, 8> ChannelBitNames(std::size_t list);

// The two parameters: big-endian 16-bit fields of the image.
enum class ConfigParameter { offs, divs };
inline constexpr std::int64_t kParameterMin = 0;
inline constexpr std::int64_t kParameterMax = 65535;
const char* ParameterName(ConfigParameter parameter);
std::uint16_t GetParameter(const TLoggerConfigImage& image, ConfigParameter parameter);
void SetParameter(TLoggerConfigImage& image, ConfigParameter parameter, std::uint16_t value);
// The message for a value that does not fit the field; nullopt when it fits.
std::optional<std::string> ParameterRangeError(ConfigParameter parameter, std::int64_t value);

using SerialNumbers = std::array<std::string, kSerialNumberCount>;

struct TLoggerConfig {
  TLoggerConfigImage Image;
  SerialNumbers Serials;  // each up to its first zero byte
};

// The configuration from a "DR" reply; nullopt when fewer than 148
// characters came or one of the 52 hex characters fails the digit rule.
// Serial numbers are taken as they are.
std::optional<TLoggerConfig> ParseLoggerConfigReply(std::span<const std::uint8_t> text);

// The 148 payload characters of "DS": the image in hex, then the first 6
// characters of each serial number, a shorter one padded with zero bytes.
std::string BuildLoggerConfigPayload(const TLoggerConfigImage& image, const SerialNumbers& serials);

}  // namespace logger
