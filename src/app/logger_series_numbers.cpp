/*
 * Joins what a sync met with the logger's own series numbers, in one direction for the archive's
 * series and in the other for the tooltips of the series list. Both functions only read the sync's
 * report, whose number, archive id and times may each be absent, and use what is there.
 */
#include "app/logger_series_numbers.h"

#include "app/archive_series.h"

namespace app {
namespace {

// The series the sync met as the logger's number `number`, or nullptr.
const collect::SeriesSync* SyncedAs(const collect::LoggerSync& logger, int number) {
  // An empty number never equals an int, so a series without one is passed over.
  for (const collect::SeriesSync& series : logger.series)
    if (series.number == number) return &series;
  return nullptr;
}

}  // namespace

std::map<archive::SeriesId, int> LoggerSeriesNumbers(const ArchiveSync& sync) {
  // Only series with both values enter; if an archive id occurs twice, the later number replaces
  // the earlier.
  std::map<archive::SeriesId, int> numbers;
  for (const collect::LoggerSync& logger : sync.report.loggers)
    for (const collect::SeriesSync& series : logger.series)
      if (series.series && series.number) numbers[*series.series] = *series.number;
  return numbers;
}

std::vector<std::string> SeriesTips(const std::vector<logger::TRecordedSeries>& listed,
                                    const std::string& logger,
                                    const std::optional<ArchiveSync>& sync) {
  // Stays null without a sync or when the report lacks this logger; each tip then says not synced.
  const collect::LoggerSync* synced = nullptr;
  if (sync)
    for (const collect::LoggerSync& candidate : sync->report.loggers)
      if (candidate.logger == logger) synced = &candidate;
  std::vector<std::string> tips;
  for (const logger::TRecordedSeries& series : listed) {
    std::string tip = "series " + std::to_string(series.Number) + " of " + logger +
                      ": from sector " + std::to_string(series.FirstSector) + ", " +
                      std::to_string(series.BlockCount) + " blocks";
    const collect::SeriesSync* met = synced ? SyncedAs(*synced, series.Number) : nullptr;
    if (met && met->series && met->first_time && met->last_time)
      tip += "\nin the archive (archive id " + std::to_string(*met->series) +
             "): " + ShownTime(*met->first_time) + " to " + ShownTime(*met->last_time) + ", " +
             std::to_string(met->records_total) + " records";
    else
      tip += "\nnot synced in this run: Archive > Sync logger gives its first and last record";
    tips.push_back(std::move(tip));
  }
  return tips;
}

}  // namespace app
