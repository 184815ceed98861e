// The probe's configuration record, TProbeConfigImage: 125 bytes, sent and
// stored as 250 upper-case hex characters. Its fields, from offset 0 to 124,
// are a fixed sequence of kinds; the window fills them from its grids and
// check lists in that order, so the first bad cell is the first in the
// record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "probe/packed_coefficient.h"

namespace probe {

inline constexpr std::size_t kProbeImageSize = 125;
inline constexpr std::size_t kProbeTextLength = 2 * kProbeImageSize;

struct TProbeConfigImage {
  std::array<std::uint8_t, kProbeImageSize> bytes{};
  friend bool operator==(const TProbeConfigImage&, const TProbeConfigImage&) = default;
};

enum class FieldKind : std::uint8_t {
  u8,    // one byte
  u16,   // two bytes, high byte first
  mask,  // one byte, bit i from item i of a check list
  coef,  // a PackedCoefficient: mantissa and exponent
};

constexpr std::size_t FieldWidth(FieldKind kind) {
  switch (kind) {
    case FieldKind::u16: return 2;
    case FieldKind::coef: return 3;
    case FieldKind::u8:
    case FieldKind::mask: return 1;
  }
  return 1;
}

// The values a field can hold; for coef the mantissa's (the exponent's is
// kExponentRange).
struct ValueRange {
  std::int32_t min;
  std::int32_t max;
  constexpr bool Contains(std::int32_t v) const { return v >= min && v <= max; }
};
inline constexpr ValueRange kExponentRange{kExponentMin, kExponentMax};

constexpr ValueRange RangeOf(FieldKind kind) {
  switch (kind) {
    case FieldKind::u16: return {0, 65535};
    case FieldKind::coef: return {-kMantissaLimit, kMantissaLimit};
    case FieldKind::u8:
    case FieldKind::mask: return {0, 255};
  }
  return {0, 255};
}

inline constexpr std::size_t kProbeFieldCount = 71;

// The fields in record order.
inline constexpr std::array<FieldKind, kProbeFieldCount> kProbeFieldKinds = [] {
  using K = FieldKind;
  std::array<K, kProbeFieldCount> kinds{};
  std::size_t i = 0;
  auto add = [&](K kind, std::size_t count) {
    for (std::size_t n = 0; n < count; ++n) kinds[i++] = kind;
  };
  add(K::u8, 4);    //   0 PRECISE, Modbus address, AVG_TDR, AVG_CAL
  add(K::u16, 5);   //   4 FIELD S1_DELTA .. E2_MIN
  add(K::u8, 3);    //  14 FIELD SD_TIME, TIME COR, LR_PROBE
  add(K::coef, 9);  //  17 FIELD A1 .. R, TEMP A B, TDR A B
  add(K::mask, 5);  //  44 CFG, LAB, IPROB, TMP, CON
  add(K::u8, 18);   //  49 FPLL and DIV of channels 1 to 8 and C
  add(K::u16, 21);  //  67 DT and EL of channels 1 to 8, LAB S1_DELTA .. E2_MIN
  add(K::u8, 1);    // 109 LAB SD_TIME
  add(K::coef, 5);  // 110 LAB A1 .. R
  return kinds;
}();
static_assert([] {
  std::size_t size = 0;
  for (FieldKind kind : kProbeFieldKinds) size += FieldWidth(kind);
  return size;
}() == kProbeImageSize);

// Byte 1, the probe's Modbus address.
inline constexpr std::size_t kModbusAddressField = 1;
// The fields before it are single bytes: its field index is its offset.
constexpr std::uint8_t ModbusAddress(const TProbeConfigImage& image) {
  return image.bytes[kModbusAddressField];
}
// The record with another Modbus address, every other field as it was.
constexpr TProbeConfigImage WithModbusAddress(TProbeConfigImage image, std::uint8_t address) {
  image.bytes[kModbusAddressField] = address;
  return image;
}

// One field's value: `value` for u8, u16 and mask, the mantissa for coef.
struct FieldValue {
  std::int32_t value = 0;
  std::int32_t exponent = 0;  // coef only
  friend bool operator==(const FieldValue&, const FieldValue&) = default;
};
using ProbeFields = std::array<FieldValue, kProbeFieldCount>;

// Values within their fields' ranges (the callers check them).
TProbeConfigImage EncodeProbeFields(const ProbeFields& fields);
ProbeFields DecodeProbeFields(const TProbeConfigImage& image);

// The 250 characters of the text form.
std::string ProbeImageText(const TProbeConfigImage& image);
// The record from the first 250 characters of `text`; nullopt when there
// are fewer or one fails the hex digit rule.
std::optional<TProbeConfigImage> ProbeImageFromText(std::span<const std::uint8_t> text);
std::optional<TProbeConfigImage> ProbeImageFromText(std::string_view text);

}  // namespace probe
