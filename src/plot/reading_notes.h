// What the operator should know about a measurement file beyond its rows:
// rows of another layout, lines that are not rows, an empty series. Shown
// under the charts.
#pragma once

#include <string>
#include <vector>

#include "plot/measurement_table.h"

namespace plot {

std::vector<std::string> ReadingNotes(const MeasurementTable& table);

}  // namespace plot
