// The window's sync into the archive (menu "Archive"): what it is asked to
// work on, what it shows while it runs, how it ended, and what the syncs of
// this run tell of the series the loggers still hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/archive_open.h"
#include "archive/archive.h"
#include "collect/sync.h"

namespace app {

enum class SyncScope {
  current_device,  // the logger at the current address
  whole_bus,       // every logger the bus search finds
};

// The series under way, as the progress dialog shows it.
struct SyncPace {
  std::string logger;
  std::size_t blocks_done = 0;
  std::size_t blocks_expected = 0;
  std::string pace;  // "12.3 blocks/s, 4 min 10 s left", "" at first
};

// The pace of the series under way, `elapsed_us` after its first block
// request (logger::ReadoutPaceText over the requests since then).
SyncPace PaceOf(const collect::SyncProgress& progress, std::int64_t elapsed_us);

// The pace of a running sync, as the window and the command line show it:
// each series' pace counts from its first block request.
class SyncPaceClock {
 public:
  // The pace at `now_us` on the monotonic clock.
  SyncPace At(const collect::SyncProgress& progress, std::int64_t now_us);

 private:
  std::string logger_;
  std::int64_t started_us_ = 0;
};

// What the front end sees of a running sync; every hook may be empty. The
// stop is asked of the window services, as a readout's.
struct SyncWatch {
  std::function<void(const SyncPace&)> progress;                // after each block request
  std::function<void(const collect::SeriesSync&)> series_done;  // as each series ends
};

struct ArchiveSync {
  SyncScope scope = SyncScope::current_device;
  // Why nothing was synced (no archive, one that does not open, the port
  // closed); "" when the sync ran.
  std::string failure;
  collect::SyncReport report;
  bool stopped = false;  // the operator asked the stop
};

// Every series the sync worked on, logger after logger.
std::vector<collect::SeriesSync> SyncedSeries(const ArchiveSync& sync);

// One line on how the sync ended: the failure; "no logger answered the
// search"; or "2 series, 120 records new" (the series found), with
// "; 1 not complete" (entries that did not end complete, a logger that did
// not answer among them) and " - stopped" where they apply.
std::string SyncEndText(const ArchiveSync& sync);

// Messages of the sync that the window shows.
namespace sync_msg {
using archive_msg::kNoArchive;
inline constexpr const char* kPortClosed = "the serial port is not open";
inline constexpr const char* kNoLogger = "no logger answered the search";
}  // namespace sync_msg

// Whether a logger still holds a stored series.
enum class Holding { yes, no, unknown };
// "yes", "no", "unknown".
const char* HoldingText(Holding holding);

// What the syncs of this run saw of each logger: the last sync of a
// logger read its state and matched every listed series to its series in
// the archive (by the series' first block), so a stored series of that
// logger is held when that sync met it, and not held when that sync worked
// through every listed series without meeting it. Anything else is unknown.
class LoggerHoldings {
 public:
  void Take(const collect::LoggerSync& logger);
  Holding Held(const archive::SeriesInfo& series) const;

 private:
  struct Seen {
    std::vector<archive::SeriesId> series;
    bool whole = false;  // every listed series was met
  };
  std::map<std::string, Seen, std::less<>> loggers_;
};

}  // namespace app
