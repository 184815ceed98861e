// The state of the loggers in the Prometheus text format: each family once
// with its HELP and TYPE, a sample per logger that has the value, labels
// escaped so that no name breaks a line or a label.
#include "collect/status_metrics.h"

#include <gtest/gtest.h>

namespace {

// Builds one input row from plain values. Age and drift share a type, as do failed and records, so
// a call with either pair swapped still compiles; keep the order in mind when adding rows.
// std::nullopt stands for a value the logger does not have.
collect::StatusRow Row(std::optional<std::string> station, std::string logger,
                       collect::LoggerState state, std::optional<std::int64_t> age,
                       std::optional<std::int64_t> drift, std::uint64_t failed,
                       std::uint64_t records) {
  collect::StatusRow row;
  row.logger.station = std::move(station);
  row.logger.logger = std::move(logger);
  row.logger.clock_drift = drift;
  row.logger.failed_visits = failed;
  row.logger.records = records;
  row.status.state = state;
  // The age goes into the status part with the state, while the drift goes into the logger part.
  row.status.record_age_s = age;
  return row;
}

TEST(StatusMetrics, GivesEachFamilyOnceAndASamplePerLoggerWithTheValue) {
  // The rows differ in what they lack: the first has every value, the second has neither age nor
  // drift, the third has no station. Quotes and a backslash in the second station exercise the
  // escaping.
  const std::vector<collect::StatusRow> rows = {
      Row("Karolinenfeld", "T12345FE", collect::LoggerState::ok, 604, -3, 0, 84630),
      Row("Alpha \"Nord\"\\Hang", "T2", collect::LoggerState::failing, std::nullopt, std::nullopt,
          2, 0),
      Row(std::nullopt, "address-11", collect::LoggerState::late, 90000, 1, 0, 12),
  };
  // Comparing the whole text also pins the order of families and rows and the final line break. T2
  // has no line under age or drift, yet its 0 records are still written: zero is a value,
  // std::nullopt is not. A missing station becomes an empty label.
  EXPECT_EQ(collect::StatusMetrics(rows),
            "# HELP datalogger_logger_state The logger's state: 0 ok, 1 late, 2 failing.\n"
            "# TYPE datalogger_logger_state gauge\n"
            "datalogger_logger_state{station=\"Karolinenfeld\",logger=\"T12345FE\"} 0\n"
            "datalogger_logger_state{station=\"Alpha \\\"Nord\\\"\\\\Hang\",logger=\"T2\"} 2\n"
            "datalogger_logger_state{station=\"\",logger=\"address-11\"} 1\n"
            "# HELP datalogger_record_age_seconds Seconds since the logger's newest record (UTC).\n"
            "# TYPE datalogger_record_age_seconds gauge\n"
            "datalogger_record_age_seconds{station=\"Karolinenfeld\",logger=\"T12345FE\"} 604\n"
            "datalogger_record_age_seconds{station=\"\",logger=\"address-11\"} 90000\n"
            "# HELP datalogger_clock_drift_seconds The logger's clock at its last visit: logger "
            "time minus the time it should show.\n"
            "# TYPE datalogger_clock_drift_seconds gauge\n"
            "datalogger_clock_drift_seconds{station=\"Karolinenfeld\",logger=\"T12345FE\"} -3\n"
            "datalogger_clock_drift_seconds{station=\"\",logger=\"address-11\"} 1\n"
            "# HELP datalogger_failed_visits Visits of the logger since its last complete one.\n"
            "# TYPE datalogger_failed_visits gauge\n"
            "datalogger_failed_visits{station=\"Karolinenfeld\",logger=\"T12345FE\"} 0\n"
            "datalogger_failed_visits{station=\"Alpha \\\"Nord\\\"\\\\Hang\",logger=\"T2\"} 2\n"
            "datalogger_failed_visits{station=\"\",logger=\"address-11\"} 0\n"
            "# HELP datalogger_records Records of the logger in the archive.\n"
            "# TYPE datalogger_records gauge\n"
            "datalogger_records{station=\"Karolinenfeld\",logger=\"T12345FE\"} 84630\n"
            "datalogger_records{station=\"Alpha \\\"Nord\\\"\\\\Hang\",logger=\"T2\"} 0\n"
            "datalogger_records{station=\"\",logger=\"address-11\"} 12\n");
}

// A logger's identity is the text of its bus entry: a line break in it
// stays within the label.
TEST(StatusMetrics, ALineBreakInANameStaysInItsLabel) {
  const std::string text = collect::StatusMetrics(
      {Row("S", "T1\nx", collect::LoggerState::ok, 1, 0, 0, 1)});
  // The doubled backslash makes the expected label hold a backslash and the letter n, while the \n
  // after the value is a real line end.
  EXPECT_NE(text.find("datalogger_records{station=\"S\",logger=\"T1\\nx\"} 1\n"),
            std::string::npos)
      << text;
}

TEST(StatusMetrics, AnArchiveWithoutLoggersGivesTheFamiliesAlone) {
  const std::string text = collect::StatusMetrics({});
  // A brace occurs only in samples, so finding none means no sample was written.
  EXPECT_EQ(text.find("{"), std::string::npos) << text;
  // Without this check, an empty text would pass too.
  EXPECT_NE(text.find("# TYPE datalogger_records gauge\n"), std::string::npos) << text;
}

}  // namespace
