// The state of one control as the JSON line that `print` writes.
#pragma once

#include "app/controls.h"
#include "cli/json.h"

namespace cli {

Json ControlJson(const app::TObject& control);
Json GridCellJson(const app::TStringGrid& grid, int col, int row);

}  // namespace cli
