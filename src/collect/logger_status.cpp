#include "collect/logger_status.h"

namespace collect {

std::string_view StateText(LoggerState state) {
  switch (state) {
    case LoggerState::ok: return "ok";
    case LoggerState::late: return "late";
    case LoggerState::failing: return "failing";
  }
  return "late";
}

LoggerStatus StatusOf(const archive::LoggerSummary& logger, std::int64_t now_s,
                      std::int64_t max_age_s, std::int32_t pc_offset_s) {
  LoggerStatus status;
  if (logger.last_record) {
    status.last_record_utc =
        archive::UtcSeconds(*logger.last_record, logger.utc_offset_s.value_or(pc_offset_s));
    status.record_age_s = now_s - *status.last_record_utc;
  }
  if (logger.last_visit && !logger.last_visit_complete) {
    status.state = LoggerState::failing;
  } else if (status.record_age_s && *status.record_age_s <= max_age_s) {
    status.state = LoggerState::ok;
  }
  return status;
}

}  // namespace collect
