#include "app/archive_sync.h"

#include <algorithm>

#include "logger/readout_pace.h"

namespace app {

SyncPace PaceOf(const collect::SyncProgress& progress, std::int64_t elapsed_us) {
  // The first request starts the clock, so it is not counted in the pace.
  const std::size_t done = progress.blocks_done > 0 ? progress.blocks_done - 1 : 0;
  const std::size_t expected = progress.blocks_expected > 0 ? progress.blocks_expected - 1 : 0;
  return {std::string(progress.logger), progress.blocks_done, progress.blocks_expected,
          logger::ReadoutPaceText(done, expected, elapsed_us)};
}

SyncPace SyncPaceClock::At(const collect::SyncProgress& progress, std::int64_t now_us) {
  if (progress.blocks_done <= 1 || progress.logger != logger_) {
    logger_ = progress.logger;
    started_us_ = now_us;
  }
  return PaceOf(progress, now_us - started_us_);
}

std::vector<collect::SeriesSync> SyncedSeries(const ArchiveSync& sync) {
  std::vector<collect::SeriesSync> series;
  for (const collect::LoggerSync& logger : sync.report.loggers)
    series.insert(series.end(), logger.series.begin(), logger.series.end());
  return series;
}

std::string SyncEndText(const ArchiveSync& sync) {
  if (!sync.failure.empty()) return sync.failure;
  if (sync.report.targets.empty()) return sync_msg::kNoLogger;
  std::size_t found = 0;
  std::size_t incomplete = 0;
  std::uint64_t records_new = 0;
  for (const collect::SeriesSync& one : SyncedSeries(sync)) {
    if (one.series) ++found;
    if (!one.Complete()) ++incomplete;
    records_new += one.records_new;
  }
  std::string text = std::to_string(found) + " series, " + std::to_string(records_new) +
                     (records_new == 1 ? " record new" : " records new");
  if (incomplete > 0) text += "; " + std::to_string(incomplete) + " not complete";
  if (sync.stopped) text += " - stopped";
  return text;
}

const char* HoldingText(Holding holding) {
  switch (holding) {
    case Holding::yes: return "yes";
    case Holding::no: return "no";
    case Holding::unknown: break;
  }
  return "unknown";
}

void LoggerHoldings::Take(const collect::LoggerSync& logger) {
  Seen seen;
  bool all_identified = true;
  for (const collect::SeriesSync& series : logger.series) {
    if (series.series)
      seen.series.push_back(*series.series);
    else
      all_identified = false;
  }
  seen.whole =
      all_identified && logger.series_listed && *logger.series_listed == logger.series.size();
  loggers_[logger.logger] = std::move(seen);
}

Holding LoggerHoldings::Held(const archive::SeriesInfo& series) const {
  const auto found = loggers_.find(series.key.logger);
  if (found == loggers_.end()) return Holding::unknown;
  const Seen& seen = found->second;
  if (std::find(seen.series.begin(), seen.series.end(), series.id) != seen.series.end())
    return Holding::yes;
  return seen.whole ? Holding::no : Holding::unknown;
}

}  // namespace app
