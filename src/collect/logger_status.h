// A logger's state at a glance from its summary in the archive: "failing"
// when its last visit did not complete, else "late" when its newest record
// is older than the allowed age (or it has none), else "ok".
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "archive/archive.h"

namespace collect {

inline constexpr std::int64_t kDefaultMaxAge = 86400;  // s: a day

enum class LoggerState { ok, late, failing };

// "ok", "late", "failing".
std::string_view StateText(LoggerState state);

struct LoggerStatus {
  LoggerState state = LoggerState::late;
  std::optional<std::int64_t> last_visit_utc;   // Unix seconds
  std::optional<std::int64_t> last_record_utc;  // Unix seconds
  std::optional<std::int64_t> record_age_s;
};

// At `now_s` (Unix seconds), its newest record at `last_record_utc`.
LoggerStatus StatusOf(const archive::LoggerSummary& logger,
                      std::optional<std::int64_t> last_record_utc, std::int64_t now_s,
                      std::int64_t max_age_s);

// One logger's summary and its state at a glance.
struct StatusRow {
  archive::LoggerSummary logger;
  LoggerStatus status;
};

// Every logger of the archive at `now`, ordered by station then logger (the
// named ones first), each newest record at its UTC time as the exports give
// it (exports/record_times.h). ArchiveError passes through.
std::vector<StatusRow> StatusRows(const archive::Archive& archive,
                                  std::chrono::system_clock::time_point now,
                                  std::int64_t max_age_s);

// The row as `datalogger-cli status` prints it: its keys in their order.
nlohmann::ordered_json StatusLine(const StatusRow& row);

}  // namespace collect
