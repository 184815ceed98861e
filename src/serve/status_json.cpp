#include "serve/status_json.h"

namespace serve {
namespace {

template <typename T>
nlohmann::json OrNull(const std::optional<T>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

nlohmann::json TimeOrNull(const std::optional<std::int64_t>& seconds) {
  return seconds ? nlohmann::json(UtcText(*seconds)) : nlohmann::json(nullptr);
}

}  // namespace

nlohmann::json StatusJson(const LoggerStatus& status) {
  nlohmann::json line = nlohmann::json::object();
  line["station"] = OrNull(status.station);
  line["logger"] = status.logger;
  line["state"] = status.state;
  line["last_visit"] = TimeOrNull(status.last_visit);
  line["last_visit_complete"] = status.last_visit_complete;
  line["failed_visits"] = status.failed_visits;
  line["last_record"] = TimeOrNull(status.last_record);
  line["record_age_s"] = OrNull(status.record_age_s);
  line["clock_drift"] = OrNull(status.clock_drift);
  line["records"] = status.records;
  line["series"] = status.series;
  if (status.error) line["error"] = *status.error;
  return line;
}

}  // namespace serve
