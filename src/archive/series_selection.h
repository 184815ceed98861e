// The three ways of asking for series (all, one logger's, one by id) are one
// selection with two optional filters; a back end supplies only that selection.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "archive/archive.h"

namespace archive {

class SelectingArchive : public Archive {
 public:
  std::vector<SeriesInfo> ListSeries() const final;
  std::vector<SeriesInfo> FindSeries(std::string_view logger) const final;
  std::optional<SeriesInfo> GetSeries(SeriesId series) const final;

 protected:
  // The series matching both filters that are given, ordered as ListSeries lists them.
  virtual std::vector<SeriesInfo> SelectSeries(std::optional<std::string_view> logger,
                                               std::optional<SeriesId> id) const = 0;
};

}  // namespace archive
