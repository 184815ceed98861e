#include "archive/logger_summary.h"

#include "archive/stored_values.h"

namespace archive {

bool VisitFold::Take(const VisitRow& row) {
  if (done_) return false;
  if (visit_ && *visit_ != row.visit_ms) {
    CloseVisit();
    if (done_) return false;
  }
  visit_ = row.visit_ms;
  visit_complete_ = visit_complete_ && row.complete;
  if (visits_ == 0) {
    // The last visit: its time, its first error, its clock.
    summary_.last_visit = TimePoint(row.visit_ms);
    if (!row.complete && summary_.error.empty()) summary_.error = row.error;
    if (row.utc_offset_s) summary_.utc_offset_s = row.utc_offset_s;
    if (row.clock_drift_after) {
      summary_.clock_drift = row.clock_drift_after;
    } else if (row.clock_drift && !summary_.clock_drift) {
      summary_.clock_drift = row.clock_drift;
    }
  }
  return true;
}

void VisitFold::End() {
  if (visit_ && !done_) CloseVisit();
}

// A complete visit ends the count of failed ones.
void VisitFold::CloseVisit() {
  if (visits_ == 0) summary_.last_visit_complete = visit_complete_;
  if (visit_complete_) {
    done_ = true;
  } else {
    ++summary_.failed_visits;
  }
  ++visits_;
  visit_complete_ = true;
}

}  // namespace archive
