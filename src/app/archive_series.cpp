#include "app/archive_series.h"

#include <algorithm>
#include <map>

#include "exports/record_times.h"
#include "exports/shown_time.h"
#include "logger/utc_time.h"

namespace app {
namespace {

// The times of a series' first records, as many as the sample takes.
std::vector<std::uint32_t> FirstTimes(const archive::Archive& archive, archive::SeriesId series) {
  std::vector<std::uint32_t> times;
  archive.ForEachRecordFrom(
      series, 0, kIntervalSample,
      [&times](const archive::RecordView& record) { times.push_back(record.time); });
  return times;
}

}  // namespace

std::optional<std::uint32_t> TypicalInterval(std::span<const std::uint32_t> times) {
  if (times.size() < 2) return std::nullopt;
  std::vector<std::uint32_t> steps;
  for (std::size_t i = 1; i < times.size(); ++i) steps.push_back(times[i] - times[i - 1]);
  const auto middle = steps.begin() + static_cast<std::ptrdiff_t>((steps.size() - 1) / 2);
  std::nth_element(steps.begin(), middle, steps.end());
  return *middle;
}

std::string IntervalText(std::optional<std::uint32_t> seconds) {
  if (!seconds) return "";
  struct Unit {
    std::uint32_t seconds;
    const char* name;
  };
  static constexpr Unit kUnits[] = {{86400, "d"}, {3600, "h"}, {60, "min"}, {1, "s"}};
  // The largest unit that fits, and the next one below it where not 0.
  for (std::size_t i = 0; i < std::size(kUnits); ++i) {
    const std::uint32_t whole = *seconds / kUnits[i].seconds;
    if (whole == 0 && kUnits[i].seconds > 1) continue;
    std::string text = std::to_string(whole) + " " + kUnits[i].name;
    if (i + 1 < std::size(kUnits)) {
      const std::uint32_t rest = *seconds % kUnits[i].seconds / kUnits[i + 1].seconds;
      if (rest > 0) text += " " + std::to_string(rest) + " " + kUnits[i + 1].name;
    }
    return text;
  }
  return "";
}

std::string ShownTime(std::uint32_t count) {
  std::string text = exports::IsoTime(count);
  std::replace(text.begin(), text.end(), 'T', ' ');
  return text;
}

std::vector<SeriesRow> SeriesRows(const archive::Archive& archive, const LoggerHoldings& holdings) {
  std::map<std::string, std::vector<archive::OperatorFlag>> flags;
  for (archive::OperatorFlag& flag : archive.FlagsInForce({}))
    flags[flag.logger].push_back(std::move(flag));
  std::map<std::string, std::string> stations;
  for (const archive::LoggerSummary& logger : archive.Summaries())
    if (logger.station) stations[logger.logger] = *logger.station;
  // Each logger's record times, read once for all its series.
  std::map<std::string, exports::RecordTimes> record_times;
  const auto times_of = [&](const std::string& logger) -> const exports::RecordTimes& {
    auto at = record_times.find(logger);
    if (at == record_times.end())
      at = record_times
               .emplace(logger, exports::RecordTimes(exports::LoggerOffsetsOf(archive, logger)))
               .first;
    return at->second;
  };
  std::vector<SeriesRow> rows;
  for (const archive::SeriesInfo& series : archive.ListSeries()) {
    const std::vector<std::uint32_t> times = FirstTimes(archive, series.id);
    SeriesRow& row = rows.emplace_back(SeriesRow{
        series.id, series.key.logger, times.empty() ? std::string() : ShownTime(times.front()),
        series.last_time ? ShownTime(*series.last_time) : std::string(), series.records,
        IntervalText(TypicalInterval(times)), holdings.Held(series)});
    row.first_sector = series.key.first_sector;
    if (const auto station = stations.find(series.key.logger); station != stations.end())
      row.station = station->second;
    if (!times.empty() && series.last_time) {
      const exports::RecordTimes& utc = times_of(series.key.logger);
      const std::int64_t first = utc.UtcOf(times.front());
      const std::int64_t last = utc.UtcOf(*series.last_time);
      row.utc_span = logger::UtcText(first) + " - " + logger::UtcText(last);
      if (const auto of = flags.find(series.key.logger); of != flags.end())
        for (const archive::OperatorFlag& flag : of->second)
          if (flag.from_utc <= last && flag.to_utc >= first) row.flags.push_back(flag);
    }
  }
  return rows;
}

}  // namespace app
