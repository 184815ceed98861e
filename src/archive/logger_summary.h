// A logger's summary from its sync log, read newest visit first: every back
// end reads the rows, this folds them, and stops them as soon as the last
// complete visit is found, so a status reads no more of the log than it
// tells.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/archive.h"

namespace archive {

// One sync log entry of a logger, as the summary needs it.
struct VisitRow {
  std::int64_t visit_ms = 0;
  bool complete = false;
  std::string error;
  std::optional<std::int32_t> utc_offset_s;
  std::optional<std::int64_t> clock_drift;
  std::optional<std::int64_t> clock_drift_after;
};

class VisitFold {
 public:
  explicit VisitFold(LoggerSummary& summary) : summary_(summary) {}
  // Takes the next row, newest visit first and within a visit in log
  // order; false once the rows before it cannot change the summary.
  bool Take(const VisitRow& row);
  // After the last row.
  void End();

 private:
  void CloseVisit();

  LoggerSummary& summary_;
  std::optional<std::int64_t> visit_;  // under way
  bool visit_complete_ = true;
  std::uint64_t visits_ = 0;  // closed so far
  bool done_ = false;         // a complete visit was closed
};

}  // namespace archive
