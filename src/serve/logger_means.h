// A logger's daily means over a UTC span, the charts' view of long spans:
// the very means `datalogger-cli export --logger L --mean day` writes, from
// the same export stream (formats/period_means.h), with the lines named as
// the records API names them. Only the means are held, a day each.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "formats/period_means.h"
#include "serve/logger_records.h"
#include "serve/logger_station.h"

namespace serve {

struct LoggerMeans {
  std::vector<std::string> heads;  // as LoggerRecords gives them
  std::vector<std::string> units;
  std::vector<std::string> names;
  formats::MeanPeriod period = formats::MeanPeriod::day;
  std::vector<formats::PeriodMean> periods;  // in time order
};

// The means of the records whose UTC time lies in the span of `query`
// (its points aside); nullopt when the archive holds no series of `logger`.
std::optional<LoggerMeans> ReadLoggerMeans(const archive::Archive& archive,
                                           const std::string& logger, const LoggerStation& station,
                                           const formats::RecordTimes& times,
                                           const RecordsQuery& query, formats::MeanPeriod period);

// {"heads": [...], "units": [...], "names": [...], "mean": "day",
//  "time": [...], "values": [[...], ...], "counts": [[...], ...]}: "time"
// each period's start (UTC seconds since 1970), one list per channel in
// "values" (null where no value counted) and "counts", aligned with it.
std::string MeansJson(const LoggerMeans& means);

}  // namespace serve
