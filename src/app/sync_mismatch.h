// What the operator is told of a series that ended in "archive mismatch":
// which series, what happened, that nothing is lost, and the way on in the
// window that the sync's documentation gives.
#pragma once

#include <string>

#include "collect/sync_result.h"

namespace app {

// The series, what became of it and what to do; "" for any other outcome.
//
//   series 1 of T12345FE (archive id 4, first record 2006-03-18 12:00:00):
//   the logger no longer holds what the archive stored of it (...). Nothing
//   was stored over it; the archive keeps its 200 records. To collect what
//   the logger holds now, choose another archive (Archive > Open
//   archive..., a new file) and sync the logger again: ... Then read the
//   logger's clock ...
std::string MismatchAdvice(const collect::SeriesSync& series);

}  // namespace app
