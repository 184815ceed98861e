/*
 * Each read pairs a command with the parser of its reply, and the build fails when the command's
 * reply length differs from the record's text length.
 */
#include "logger/logger_reads.h"

namespace logger {

static_assert(devlink::Command("DI").reply_length == kLoggerStateTextLength);
static_assert(devlink::Command("DR").reply_length == kConfigTextLength);

TLoggerStateRead ReadLoggerState(devlink::TDeviceLink& link) {
  return devlink::ReadDecoded<TLoggerState>(link, "DI", ParseLoggerStateReply);
}

TLoggerConfigRead ReadLoggerConfig(devlink::TDeviceLink& link) {
  return devlink::ReadDecoded<TLoggerConfig>(link, "DR", ParseLoggerConfigReply);
}

}  // namespace logger
