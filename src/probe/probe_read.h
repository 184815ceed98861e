// The probe's configuration record read from the wire: the timed read of
// "RE", whose 250 characters are the record's text form.
#pragma once

#include "link/device_link.h"
#include "link/timed_read.h"
#include "probe/probe_image.h"

namespace probe {

using TProbeRead = devlink::TReadResult<TProbeConfigImage>;

TProbeRead ReadProbeImage(devlink::TDeviceLink& link);

}  // namespace probe
