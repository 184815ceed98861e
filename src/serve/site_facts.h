// What every page tells of the archive's stations beside the loggers'
// state: each station's position (the overview), and the licence of the
// data and how to cite it (every page's footer), from the newest version
// of the station files the collects noted.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"

namespace serve {

struct StationPlace {
  std::string station;
  std::optional<double> latitude;  // decimal degrees, WGS 84
  std::optional<double> longitude;
  std::optional<double> elevation;  // metres above sea level
};

// Empty where the station file gives none.
struct DataTerms {
  std::string license;  // an SPDX identifier
  std::string citation;
  std::string doi_address;  // "https://doi.org/..."
};

struct SiteFacts {
  std::vector<StationPlace> stations;  // each as its newest version gives it
  DataTerms terms;                     // of the newest version of any station
};

// From each station's versions, oldest first.
SiteFacts SiteFactsOf(const std::vector<std::vector<archive::StationVersion>>& histories);

// Of the stations the archive's loggers are named under.
SiteFacts SiteFactsOf(const archive::Archive& archive);

}  // namespace serve
