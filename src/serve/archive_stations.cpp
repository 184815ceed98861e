#include "serve/archive_stations.h"

#include <algorithm>

namespace serve {
namespace {

std::int64_t UnixSeconds(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

// A visit is one run of sync or collect: the log's lines of one logger that
// share their start.
struct Visit {
  std::chrono::system_clock::time_point started;
  std::chrono::system_clock::time_point ended;
  bool complete = true;
  std::string error;
};

std::vector<Visit> VisitsOf(const std::vector<archive::SyncLogEntry>& log,
                            std::string_view logger) {
  std::vector<Visit> visits;
  for (const archive::SyncLogEntry& entry : log) {
    if (entry.logger != logger) continue;
    if (visits.empty() || visits.back().started != entry.started)
      visits.push_back({entry.started, entry.ended, true, ""});
    Visit& visit = visits.back();
    visit.ended = std::max(visit.ended, entry.ended);
    if (!entry.complete) {
      visit.complete = false;
      if (visit.error.empty()) visit.error = entry.error;
    }
  }
  std::stable_sort(visits.begin(), visits.end(),
                   [](const Visit& a, const Visit& b) { return a.started < b.started; });
  return visits;
}

}  // namespace

std::string StateOf(bool last_visit_complete, std::optional<std::int64_t> record_age_s,
                    std::chrono::seconds max_age) {
  if (!last_visit_complete) return "failing";
  if (!record_age_s || *record_age_s > max_age.count()) return "late";
  return "ok";
}

std::vector<LoggerStatus> ArchiveStations::Status(const archive::Archive& archive,
                                                  std::chrono::system_clock::time_point now) const {
  const std::vector<archive::SyncLogEntry> log = archive.SyncLog();
  std::map<std::string, LoggerStatus> by_logger;
  for (const archive::SeriesInfo& series : archive.ListSeries()) {
    LoggerStatus& status = by_logger[series.key.logger];
    status.logger = series.key.logger;
    status.records += series.records;
    ++status.series;
    if (series.last_time) {
      const std::int64_t utc = UtcOfCount(*series.last_time, OffsetOf(archive, status.logger));
      status.last_record = std::max(status.last_record.value_or(utc), utc);
    }
  }
  for (const archive::SyncLogEntry& entry : log) by_logger[entry.logger].logger = entry.logger;

  std::vector<LoggerStatus> lines;
  for (auto& [logger, status] : by_logger) {
    const std::vector<Visit> visits = VisitsOf(log, logger);
    status.last_visit_complete = visits.empty() || visits.back().complete;
    if (!visits.empty()) status.last_visit = UnixSeconds(visits.back().ended);
    for (auto visit = visits.rbegin(); visit != visits.rend() && !visit->complete; ++visit)
      ++status.failed_visits;
    if (status.last_record) status.record_age_s = UnixSeconds(now) - *status.last_record;
    status.state = StateOf(status.last_visit_complete, status.record_age_s, max_age_);
    if (status.state == "failing") status.error = visits.back().error;
    lines.push_back(std::move(status));
  }
  return lines;
}

UtcOffset ArchiveStations::OffsetOf(const archive::Archive& /*archive*/,
                                    std::string_view /*logger*/) const {
  return PcStandardOffset(std::chrono::system_clock::now());
}

std::map<std::string, double> ArchiveStations::DepthsOf(const archive::Archive& /*archive*/,
                                                        std::string_view /*logger*/) const {
  return {};
}

}  // namespace serve
