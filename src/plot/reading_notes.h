// What the operator should know about a measurement file beyond its rows:
// rows of another layout, lines that are not rows, an empty series. Shown
// under the charts.
#pragma once

#include <string>
#include <vector>

#include "plot/measurement_table.h"

namespace plot {

std::vector<std::string> ReadingNotes(const MeasurementTable& table);

// What a legend's "M1 · 4 ERR" means, for those of `columns` that hold
// error codes: "4 records of M1 and 1 of T1 carry an error code ..."; ""
// where none does.
std::string ErrorCodeNote(const MeasurementTable& table, const std::vector<std::size_t>& columns);

}  // namespace plot
