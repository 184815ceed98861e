#include "cli/sync_line.h"

#include "exports/shown_time.h"

namespace cli {
namespace {

template <typename T, typename Show>
Json OrNull(const std::optional<T>& value, Show show) {
  return value ? Json(show(*value)) : Json(nullptr);
}

}  // namespace

Json SeriesLine(const collect::SeriesSync& series) {
  auto same = [](auto v) { return v; };
  const auto iso_time = [](std::uint32_t count) { return exports::IsoTime(count); };
  Json line;
  line["logger"] = series.logger;
  line["series"] = OrNull(series.series, same);
  line["first_sector"] = OrNull(series.first_sector, [](std::uint8_t s) { return int{s}; });
  line["first_time"] = OrNull(series.first_time, iso_time);
  line["last_time"] = OrNull(series.last_time, iso_time);
  line["records_new"] = series.records_new;
  line["records_total"] = series.records_total;
  line["blocks_read"] = series.blocks_read;
  line["complete"] = series.Complete();
  if (!series.Complete()) line["error"] = series.ErrorMessage();
  // The clock of the visit: null when it gave no answer or was not read.
  const auto drift = series.clock ? series.clock->drift : std::nullopt;
  line["clock_drift"] = drift ? Json(*drift) : Json(nullptr);
  if (series.clock && series.clock->set) line["clock_set"] = *series.clock->set;
  if (series.clock && series.clock->NotSet()) line["clock_error"] = "clock not set";
  return line;
}

}  // namespace cli
