// The stations as a station file's text, with the keys the station file's
// reader takes (station_file.h): a file the window makes is one `collect`
// reads as it is. Keys at their defaults are left out.
#pragma once

#include <string>
#include <vector>

#include "stations/station_file.h"

namespace stations {

std::string StationFileText(const std::vector<Station>& stations);

}  // namespace stations
