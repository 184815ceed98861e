#include "probe/probe_read.h"

namespace probe {

static_assert(devlink::Command("RE").reply_length == kProbeTextLength);

TProbeRead ReadProbeImage(devlink::TDeviceLink& link) {
  return devlink::ReadDecoded<TProbeConfigImage>(
      link, "RE", [](std::span<const std::uint8_t> text) { return ProbeImageFromText(text); });
}

}  // namespace probe
