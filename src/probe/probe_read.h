// The probe's configuration record on the wire: the timed read of "RE",
// whose 250 characters are the record's text form, and its send as "SA".
#pragma once

#include <cstdint>

#include "link/device_link.h"
#include "link/timed_read.h"
#include "probe/probe_image.h"

namespace probe {

using TProbeRead = devlink::TReadResult<TProbeConfigImage>;

TProbeRead ReadProbeImage(devlink::TDeviceLink& link);
// The record to the probe at the link's address, as a plain send of "SA"
// with its text form; returns the count written.
std::uint32_t SendProbeImage(devlink::TDeviceLink& link, const TProbeConfigImage& image);

}  // namespace probe
