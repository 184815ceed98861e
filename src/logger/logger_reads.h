// The logger's records read from the wire: its state ("DI") and its
// configuration ("DR"), each a timed read of a fixed-length reply.
#pragma once

#include "link/device_link.h"
#include "link/timed_read.h"
#include "logger/logger_config.h"
#include "logger/logger_state.h"

namespace logger {

using TLoggerStateRead = devlink::TReadResult<TLoggerState>;
using TLoggerConfigRead = devlink::TReadResult<TLoggerConfig>;

TLoggerStateRead ReadLoggerState(devlink::TDeviceLink& link);
TLoggerConfigRead ReadLoggerConfig(devlink::TDeviceLink& link);

}  // namespace logger
