#include "plot/measurement_table.h"

#include <algorithm>

namespace plot {

std::string_view ErrorMarkText(ErrorMark mark) {
  static constexpr std::string_view kTexts[] = {
      "", "ERR000", "ERR001", "ERR002", "ERR003", "ERR004", "ERR005",
      "ERR006", "ERR007", "ERR008", "ERR009", "ERR00X", "ERR00"};
  return kTexts[static_cast<std::size_t>(mark)];
}

std::size_t CountErrors(const std::vector<Reading>& column) {
  return static_cast<std::size_t>(
      std::count_if(column.begin(), column.end(), [](const Reading& r) { return r.IsError(); }));
}

}  // namespace plot
