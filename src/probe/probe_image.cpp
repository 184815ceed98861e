#include "probe/probe_image.h"

#include <algorithm>

#include "link/hex_codec.h"
#include "port/bytes.h"

namespace probe {

TProbeConfigImage EncodeProbeFields(const ProbeFields& fields) {
  TProbeConfigImage image;
  std::size_t offset = 0;
  for (std::size_t i = 0; i < kProbeFieldCount; ++i) {
    const FieldValue& field = fields[i];
    auto* at = image.bytes.data() + offset;
    switch (kProbeFieldKinds[i]) {
      case FieldKind::u16:
        at[0] = static_cast<std::uint8_t>(field.value >> 8);
        at[1] = static_cast<std::uint8_t>(field.value);
        break;
      case FieldKind::coef: {
        const auto packed = PackCoefficient({field.value, field.exponent});
        std::copy(packed.begin(), packed.end(), at);
        break;
      }
      case FieldKind::u8:
      case FieldKind::mask: at[0] = static_cast<std::uint8_t>(field.value); break;
    }
    offset += FieldWidth(kProbeFieldKinds[i]);
  }
  return image;
}

ProbeFields DecodeProbeFields(const TProbeConfigImage& image) {
  ProbeFields fields;
  std::size_t offset = 0;
  for (std::size_t i = 0; i < kProbeFieldCount; ++i) {
    const auto* at = image.bytes.data() + offset;
    switch (kProbeFieldKinds[i]) {
      case FieldKind::u16: fields[i].value = at[0] * 256 + at[1]; break;
      case FieldKind::coef: {
        const PackedCoefficient c = UnpackCoefficient(std::span<const std::uint8_t, 3>(at, 3));
        fields[i] = {c.mantissa, c.exponent};
        break;
      }
      case FieldKind::u8:
      case FieldKind::mask: fields[i].value = at[0]; break;
    }
    offset += FieldWidth(kProbeFieldKinds[i]);
  }
  return fields;
}

std::string ProbeImageText(const TProbeConfigImage& image) {
  return devlink::EncodeHex(image.bytes);
}

std::optional<TProbeConfigImage> ProbeImageFromText(std::span<const std::uint8_t> text) {
  if (text.size() < kProbeTextLength) return std::nullopt;
  const auto bytes = devlink::DecodeHex(text.first(kProbeTextLength));
  if (!bytes) return std::nullopt;
  TProbeConfigImage image;
  std::copy(bytes->begin(), bytes->end(), image.bytes.begin());
  return image;
}

std::optional<TProbeConfigImage> ProbeImageFromText(std::string_view text) {
  return ProbeImageFromText(port::AsBytes(text));
}

}  // namespace probe
