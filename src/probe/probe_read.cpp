#include "probe/probe_read.h"

#include "link/command_frame.h"

namespace probe {

static_assert(devlink::Command("RE").reply_length == kProbeTextLength);

TProbeRead ReadProbeImage(devlink::TDeviceLink& link) {
  return devlink::ReadDecoded<TProbeConfigImage>(
      link, "RE", [](std::span<const std::uint8_t> text) { return ProbeImageFromText(text); });
}

std::uint32_t SendProbeImage(devlink::TDeviceLink& link, const TProbeConfigImage& image) {
  return link.Send(devlink::TCommandFrame(link.Address(), "SA", ProbeImageText(image)).Bytes());
}

}  // namespace probe
