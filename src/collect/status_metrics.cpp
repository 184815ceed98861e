/*
 * Turns a list of logger status rows into Prometheus gauge text. A table of families pairs a name
 * and help text with a function that picks one number out of a row. The writer goes through the
 * families outside and the rows inside, so the samples of one family stay together below their
 * HELP and TYPE lines, as the format wants them.
 */
#include "collect/status_metrics.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace collect {
namespace {

// The value of datalogger_logger_state.
int StateValue(LoggerState state) {
  switch (state) {
    case LoggerState::ok: return 0;
    case LoggerState::late: return 1;
    case LoggerState::failing: return 2;
  }
  // Reached only by a value outside the enumerators, which then counts as failing and not as ok.
  return 2;
}

// A label value as the format writes it between its quotes.
std::string LabelValue(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    // The backslash is escaped as well as the quote, else a\n typed as two characters would read
    // back as a line break; a"b becomes a\"b.
    if (c == '\\' || c == '"') {
      escaped += '\\';
      escaped += c;
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

struct Family {
  const char* name;
  const char* help;
  // Signed, since a drift is negative when the logger's clock is behind.
  std::function<std::optional<std::int64_t>(const StatusRow&)> value;
};

// The families in the order they are written.
const std::vector<Family>& Families() {
  static const std::vector<Family> families = {
      {"datalogger_logger_state", "The logger's state: 0 ok, 1 late, 2 failing.",
       [](const StatusRow& row) { return std::optional<std::int64_t>(StateValue(row.status.state)); }},
      {"datalogger_record_age_seconds", "Seconds since the logger's newest record (UTC).",
       [](const StatusRow& row) { return row.status.record_age_s; }},
      {"datalogger_clock_drift_seconds",
       "The logger's clock at its last visit: logger time minus the time it should show.",
       [](const StatusRow& row) { return row.logger.clock_drift; }},
      {"datalogger_failed_visits", "Visits of the logger since its last complete one.",
       [](const StatusRow& row) {
         return std::optional<std::int64_t>(static_cast<std::int64_t>(row.logger.failed_visits));
       }},
      {"datalogger_records", "Records of the logger in the archive.",
       [](const StatusRow& row) {
         return std::optional<std::int64_t>(static_cast<std::int64_t>(row.logger.records));
       }},
  };
  return families;
}

// {station="Karolinenfeld",logger="T12345FE"}; a logger no collect named
// has the empty station, which Prometheus takes as no label.
std::string Labels(const StatusRow& row) {
  return "{station=\"" + LabelValue(row.logger.station.value_or("")) + "\",logger=\"" +
         LabelValue(row.logger.logger) + "\"}";
}

}  // namespace

std::string StatusMetrics(const std::vector<StatusRow>& rows) {
  std::string text;
  for (const Family& family : Families()) {
    // The help text goes out unescaped, so a new one must hold no raw backslash or line break.
    text += std::string("# HELP ") + family.name + ' ' + family.help + '\n';
    text += std::string("# TYPE ") + family.name + " gauge\n";
    for (const StatusRow& row : rows) {
      // Tests whether there is a value, not the number: a drift of 0 still gets its sample.
      if (const auto value = family.value(row))
        text += family.name + Labels(row) + ' ' + std::to_string(*value) + '\n';
    }
  }
  return text;
}

}  // namespace collect
