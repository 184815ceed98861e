#include "app/logger_series_numbers.h"

#include "app/archive_series.h"

namespace app {
namespace {

// The series the sync met as the logger's number `number`, or nullptr.
const collect::SeriesSync* SyncedAs(const collect::LoggerSync& logger, int number) {
  if (!logger.series_listed) return nullptr;
  const int listed = static_cast<int>(*logger.series_listed);
  const int index = listed - 1 - number;
  if (index < 0 || index >= static_cast<int>(logger.series.size())) return nullptr;
  return &logger.series[static_cast<std::size_t>(index)];
}

}  // namespace

std::map<archive::SeriesId, int> LoggerSeriesNumbers(const ArchiveSync& sync) {
  std::map<archive::SeriesId, int> numbers;
  for (const collect::LoggerSync& logger : sync.report.loggers) {
    if (!logger.series_listed) continue;
    const int listed = static_cast<int>(*logger.series_listed);
    for (int number = 0; number < listed; ++number)
      if (const collect::SeriesSync* met = SyncedAs(logger, number); met && met->series)
        numbers[*met->series] = number;
  }
  return numbers;
}

std::vector<std::string> SeriesTips(const std::vector<logger::TRecordedSeries>& listed,
                                    const std::string& logger,
                                    const std::optional<ArchiveSync>& sync) {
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
      tip += "\nin the archive as series " + std::to_string(*met->series) + ": " +
             ShownTime(*met->first_time) + " to " + ShownTime(*met->last_time) + ", " +
             std::to_string(met->records_total) + " records";
    else
      tip += "\nnot synced in this run: Archive > Sync logger gives its first and last record";
    tips.push_back(std::move(tip));
  }
  return tips;
}

}  // namespace app
