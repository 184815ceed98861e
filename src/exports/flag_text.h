// An operator's flag in one line, as the window's table of series and the
// web page show it.
#pragma once

#include <string>

#include "archive/archive.h"

namespace exports {

// "7 mowing: M1 T1, 2026-05-01T06:00:00Z - 2026-05-01T09:30:00Z" (without
// heads: "every channel").
std::string FlagText(const archive::OperatorFlag& flag);

}  // namespace exports
