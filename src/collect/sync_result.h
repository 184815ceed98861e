// What a sync did: per series the fields of the line that
// `datalogger-cli sync` prints, per logger its series, and what the caller
// sees of a running sync (progress, cancel).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "link/outcome.h"

namespace collect {

// The sync's own ends of a series.
enum class SyncEnd {
  bad_reply,         // the logger state still short or garbled after its retries
  archive_mismatch,  // the stored position's block no longer holds what the archive has
  archive_failed,    // the archive refused or failed a write; its message is the detail
};

// How a series' sync ended: ok (complete), one of the sync's own ends, or
// the line's outcome that ended it: no_answer or line_gone (silence, or
// the line is gone), short_reply or garbled_reply (a block still short or
// garbled after its retries), cancelled (the cancel check said so).
using SyncError = devlink::Ending<SyncEnd>;

// The sync's words for its ends, as its lines, the sync log and the
// window show them: "no answer", "bad block", "bad reply", "cancelled",
// "archive mismatch", "archive failed"; "" for a complete series.
std::string_view ErrorText(SyncError error);

// The logger's clock at a visit.
struct VisitClock {
  std::int32_t utc_offset_s = 0;            // of its standard time, as the visit used it
  std::optional<std::int64_t> drift;        // logger minus the time it should show; none: no answer
  std::optional<bool> set;                  // a set was tried: whether the clock took it
  std::optional<std::int64_t> drift_after;  // read back after the set
  bool pc_clock_outside = false;  // the PC's time lies outside the logger's counts: not read
  bool NotSet() const { return set && !*set; }
};

// One series worked on (or a logger that failed before a series was found:
// then `series`, `first_sector` and the times are absent).
struct SeriesSync {
  std::string logger;
  std::optional<archive::SeriesId> series;
  // The series' identity in the archive: where it started and its first
  // record's time.
  std::optional<std::uint8_t> first_sector;
  std::optional<std::uint32_t> first_time;
  // The logger's own number of the series at this visit: its place in the
  // logger's sector table, 0 the newest, as the window's series list counts.
  std::optional<int> number;
  std::optional<std::uint32_t> last_time;  // of the archive's last record of it
  std::uint64_t records_new = 0;
  std::uint64_t records_total = 0;  // the archive's, after the sync
  std::uint64_t blocks_read = 0;    // block requests sent, retries and checks included
  SyncError error = devlink::Outcome::ok;
  std::string detail;            // the archive's message, for archive_failed
  bool archive_damaged = false;  // archive_failed by a damaged archive: nothing more goes into it
  std::optional<VisitClock> clock;  // of the visit; none when it was not read

  bool Complete() const { return error == devlink::Outcome::ok; }
  // ErrorText, or the archive's message.
  std::string ErrorMessage() const;
};

struct LoggerSync {
  std::string logger;
  std::uint8_t address = 0;
  std::vector<SeriesSync> series;
  // The series its state listed to sync; none when the state did not come.
  // Fewer in `series` means the sync of the logger stopped early.
  std::optional<std::size_t> series_listed;
};

// The series under way: blocks requested so far and the count it expects
// in all, for a rate and the time left.
struct SyncProgress {
  std::string_view logger;
  std::size_t blocks_done = 0;
  std::size_t blocks_expected = 0;
};

// Every hook may be empty.
struct SyncHooks {
  std::function<void(const SyncProgress&)> progress;   // after each block request
  std::function<bool()> cancel;                        // asked between two requests
  std::function<void(const SeriesSync&)> series_done;  // as each series is logged
};

struct SyncOptions {
  std::vector<std::uint8_t> addresses;  // these alone, in this order; none: every logger found
  bool all_series = false;              // every listed series, not just the newest
  unsigned retries = 2;                 // per block, and for the logger state
  std::uint32_t line_delay_ms = 0;      // added to every wait and read time-out of the line
  // The loggers' standard time from UTC; none: the PC zone's standard offset.
  std::optional<std::int32_t> utc_offset_s;
  // Seconds the clock may be off before it is set; 0: it is never set.
  std::int64_t clock_max_drift = 0;
};

}  // namespace collect
