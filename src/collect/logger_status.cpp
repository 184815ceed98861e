/*
 * Judges each logger by its last visit and the age of its newest record. StatusRows takes the
 * summaries from the archive, gets the UTC time of each newest record and has StatusOf derive the
 * state, all against one `now` so that the ages in a run can be compared. StatusLine then turns a
 * finished row into JSON without going back to the archive.
 */
#include "collect/logger_status.h"

#include "collect/visit_clock.h"
#include "exports/record_times.h"
#include "logger/utc_time.h"

namespace collect {

std::string_view StateText(LoggerState state) {
  switch (state) {
    case LoggerState::ok: return "ok";
    case LoggerState::late: return "late";
    case LoggerState::failing: return "failing";
  }
  // Reached only by a value outside the enumerators; with no default case above, compilers can
  // warn when a new one is not handled.
  return "late";
}

LoggerStatus StatusOf(const archive::LoggerSummary& logger,
                      std::optional<std::int64_t> last_record_utc, std::int64_t now_s,
                      std::int64_t max_age_s) {
  LoggerStatus status;
  if (logger.last_visit)
    status.last_visit_utc =
        std::chrono::duration_cast<std::chrono::seconds>(logger.last_visit->time_since_epoch())
            .count();
  status.last_record_utc = last_record_utc;
  if (last_record_utc) status.record_age_s = now_s - *last_record_utc;
  // The state starts as late and stays so unless a case here applies. An incomplete visit outranks
  // a fresh record, while a logger with no visit on record is judged by age alone: with a limit of
  // 86400, an age of 86400 is ok and 86401 is late.
  if (logger.last_visit && !logger.last_visit_complete) {
    status.state = LoggerState::failing;
  } else if (status.record_age_s && *status.record_age_s <= max_age_s) {
    status.state = LoggerState::ok;
  }
  return status;
}

std::vector<StatusRow> StatusRows(const archive::Archive& archive,
                                  std::chrono::system_clock::time_point now,
                                  std::int64_t max_age_s) {
  const std::int64_t now_s =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  std::vector<StatusRow> rows;
  for (archive::LoggerSummary& logger : archive.Summaries()) {
    std::optional<std::int64_t> last_record_utc;
    if (logger.last_record)
      last_record_utc = exports::RecordUtc(archive, logger.logger, *logger.last_record);
    // Must come before the next line, which moves the summary into the row.
    LoggerStatus status = StatusOf(logger, last_record_utc, now_s, max_age_s);
    rows.push_back({std::move(logger), status});
  }
  return rows;
}

nlohmann::ordered_json StatusLine(const StatusRow& row) {
  using Json = nlohmann::ordered_json;
  const archive::LoggerSummary& logger = row.logger;
  const LoggerStatus& status = row.status;
  const auto time_or_null = [](const std::optional<std::int64_t>& seconds) {
    return seconds ? Json(logger::UtcText(*seconds)) : Json(nullptr);
  };
  Json line;
  line["station"] = logger.station ? Json(*logger.station) : Json(nullptr);
  line["logger"] = logger.logger;
  line["state"] = StateText(status.state);
  line["last_visit"] = time_or_null(status.last_visit_utc);
  line["last_visit_complete"] = logger.last_visit_complete;
  line["failed_visits"] = logger.failed_visits;
  if (status.state == LoggerState::failing) line["error"] = logger.error;
  line["last_record"] = time_or_null(status.last_record_utc);
  line["record_age_s"] = status.record_age_s ? Json(*status.record_age_s) : Json(nullptr);
  line["clock_drift"] = logger.clock_drift ? Json(*logger.clock_drift) : Json(nullptr);
  line["records"] = logger.records;
  line["series"] = logger.series;
  return line;
}

}  // namespace collect
