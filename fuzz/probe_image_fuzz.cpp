// The "RE" reply: the probe record from its 250 hex characters, and its
// fields, which encode back to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "probe/probe_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto image = probe::ProbeImageFromText(std::span(data, size));
  if (!image) return 0;
  const probe::ProbeFields fields = probe::DecodeProbeFields(*image);
  for (std::size_t i = 0; i < probe::kProbeFieldCount; ++i) {
    const probe::FieldKind kind = probe::kProbeFieldKinds[i];
    if (!probe::RangeOf(kind).Contains(fields[i].value)) std::abort();
    if (kind == probe::FieldKind::coef && !probe::kExponentRange.Contains(fields[i].exponent))
      std::abort();
  }
  // The fields go back as they came (the bytes may not: a sign bit over a
  // zero magnitude reads as 0 and is written without it).
  if (probe::DecodeProbeFields(probe::EncodeProbeFields(fields)) != fields) std::abort();
  const auto again = probe::ProbeImageFromText(probe::ProbeImageText(*image));
  if (!again || *again != *image) std::abort();
  return 0;
}
