// The state of one control as the JSON line that `print` writes.
#pragma once

#include <string>

#include "app/controls.h"

namespace cli {

std::string ControlJson(const app::TObject& control);
std::string GridCellJson(const app::TStringGrid& grid, int col, int row);

}  // namespace cli
