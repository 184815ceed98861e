#include "app/sync_mismatch.h"

#include "app/archive_series.h"

namespace app {

std::string MismatchAdvice(const collect::SeriesSync& series) {
  if (series.error != collect::SyncEnd::archive_mismatch) return "";
  std::string text = series.series
                         ? "series " + std::to_string(*series.series) + " of " + series.logger
                         : "a series of " + series.logger;
  if (series.first_time) text += " (first record " + ShownTime(*series.first_time) + ")";
  text +=
      ": the logger no longer holds what the archive stored of it. Nothing was stored over it; "
      "the archive keeps its " +
      std::to_string(series.records_total) +
      " records. To collect what the logger holds now, sync it into another archive (datalogger "
      "--archive NEW.sqlite); see \"When a sync reports archive mismatch\" in sync.md.";
  return text;
}

}  // namespace app
