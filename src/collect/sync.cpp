#include "collect/sync.h"

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "collect/series_sync.h"
#include "collect/visit_clock.h"
#include "logger/logger_reads.h"

namespace collect {
namespace {

// Silence, or a line that is gone: nothing more of the logger can come.
bool Silent(SyncError error) {
  return error == devlink::Outcome::no_answer || error == devlink::Outcome::line_gone;
}

bool EndsTheLogger(SyncError error) {
  return Silent(error) || error == devlink::Outcome::cancelled || error == SyncEnd::archive_failed;
}

bool EndsTheSync(const LoggerSync& logger) {
  if (logger.series.empty()) return false;
  const SyncError last = logger.series.back().error;
  return last == devlink::Outcome::cancelled || last == SyncEnd::archive_failed;
}

// The state, asked again while it comes short or garbled: the sync's bad
// reply once the retries are spent.
std::optional<logger::TLoggerState> ReadState(devlink::TDeviceLink& link, unsigned retries,
                                              SyncError& error) {
  for (unsigned attempt = 0;; ++attempt) {
    const logger::TLoggerStateRead read = logger::ReadLoggerState(link);
    if (read.Value) return read.Value;
    error = read.Status;
    if (Silent(error)) return std::nullopt;
    if (attempt >= retries) {
      error = SyncEnd::bad_reply;
      return std::nullopt;
    }
  }
}

// The clock is read after the series unless the line is gone or the sync
// was stopped.
bool ReadsTheClock(const LoggerSync& logger) {
  if (logger.series.empty()) return false;
  const SyncError last = logger.series.back().error;
  return !Silent(last) && last != devlink::Outcome::cancelled && last != SyncEnd::bad_reply;
}

// Writes the entry to the sync log, with the visit and its clock; a log
// that cannot be written makes the series fail with the archive's message,
// the records staying stored. A damaged archive is written no more.
void Log(archive::Archive& archive, std::chrono::system_clock::time_point visit,
         std::chrono::system_clock::time_point started, std::chrono::system_clock::time_point ended,
         SeriesSync& series) {
  if (series.archive_damaged) return;
  try {
    archive::SyncLogEntry entry{started,
                                ended,
                                series.logger,
                                series.series,
                                series.records_new,
                                series.blocks_read,
                                series.Complete(),
                                series.Complete() ? "" : series.ErrorMessage()};
    entry.visit = visit;
    if (series.clock) {
      entry.utc_offset_s = series.clock->utc_offset_s;
      entry.clock_drift = series.clock->drift;
      entry.clock_set = series.clock->set;
      entry.clock_drift_after = series.clock->drift_after;
    }
    archive.LogSync(entry);
  } catch (const archive::ArchiveError& error) {
    series.error = SyncEnd::archive_failed;
    series.detail = error.what();
  }
}

}  // namespace

std::vector<logger::TRecordedSeries> SeriesToSync(const logger::TLoggerState& state,
                                                  bool all_series) {
  std::vector<logger::TRecordedSeries> listed = logger::WalkSectorTable(state.Sectors);
  if (!all_series && listed.size() > 1) listed.resize(1);
  return {listed.rbegin(), listed.rend()};
}

LoggerSync SyncLogger(devlink::TDeviceLink& link, archive::Archive& archive,
                      const SyncTarget& target, const SyncOptions& options,
                      const SyncHooks& hooks) {
  LoggerSync done{target.logger, target.address, {}, std::nullopt};
  link.SetAddress(target.address);
  const auto visit = std::chrono::system_clock::now();
  // When each series began and ended: they are logged once the clock is read.
  std::vector<
      std::pair<std::chrono::system_clock::time_point, std::chrono::system_clock::time_point>>
      spans;
  SyncError error = devlink::Outcome::ok;
  const auto state = ReadState(link, options.retries, error);
  if (!state) {
    SeriesSync failed;
    failed.logger = target.logger;
    failed.error = error;
    done.series.push_back(std::move(failed));
    spans.emplace_back(visit, std::chrono::system_clock::now());
  } else {
    const std::vector<logger::TRecordedSeries> to_sync = SeriesToSync(*state, options.all_series);
    done.series_listed = to_sync.size();
    for (const logger::TRecordedSeries& listed : to_sync) {
      const auto started = std::chrono::system_clock::now();
      done.series.push_back(
          SyncSeries(link, archive, {target.logger, listed}, options.retries, hooks));
      spans.emplace_back(started, std::chrono::system_clock::now());
      if (EndsTheLogger(done.series.back().error)) break;
    }
  }
  std::optional<VisitClock> clock;
  if (ReadsTheClock(done)) clock = CheckClock(link, options);
  for (std::size_t i = 0; i < done.series.size(); ++i) {
    SeriesSync& series = done.series[i];
    series.clock = clock;
    Log(archive, visit, spans[i].first, spans[i].second, series);
    if (hooks.series_done) hooks.series_done(series);
  }
  return done;
}

SyncReport Sync(devlink::TDeviceLink& link, archive::Archive& archive, const SyncOptions& options,
                const SyncHooks& hooks) {
  SyncReport report;
  // Also without a delay: a reply that comes after its time-out is dropped,
  // never taken for the next request's.
  link.SetLineDelay(options.line_delay_ms);
  report.entries = SearchBus(link);
  // Addresses asked for are named by the archive when the search missed them.
  const std::vector<std::string> known =
      options.addresses.empty() ? std::vector<std::string>{} : KnownLoggers(archive);
  report.targets = SyncTargets(report.entries, options.addresses, known);
  for (const SyncTarget& target : report.targets) {
    report.loggers.push_back(SyncLogger(link, archive, target, options, hooks));
    if (EndsTheSync(report.loggers.back())) break;
  }
  return report;
}

}  // namespace collect
