#include "archive/series_selection.h"

#include <utility>

namespace archive {

std::vector<SeriesInfo> SelectingArchive::ListSeries() const {
  return SelectSeries(std::nullopt, std::nullopt);
}

std::vector<SeriesInfo> SelectingArchive::FindSeries(std::string_view logger) const {
  return SelectSeries(logger, std::nullopt);
}

std::optional<SeriesInfo> SelectingArchive::GetSeries(SeriesId series) const {
  std::vector<SeriesInfo> found = SelectSeries(std::nullopt, series);
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

}  // namespace archive
