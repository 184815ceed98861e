// What the pages tell of the stations: each station's position on the
// overview, and in every page's footer the licence of the data and how to
// cite it, from the newest version of any station's file.
#include "serve/site_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serve/pages.h"

namespace {

using namespace std::chrono_literals;

archive::StationVersion Version(std::chrono::system_clock::time_point seen, std::string name,
                                std::optional<double> latitude, std::optional<double> longitude,
                                std::optional<double> elevation, std::string license) {
  archive::StationVersion version{seen, {}};
  version.station.name = std::move(name);
  version.station.latitude = latitude;
  version.station.longitude = longitude;
  version.station.elevation = elevation;
  version.station.network.license = std::move(license);
  return version;
}

collect::StatusRow RowOf(const char* logger, const char* station) {
  collect::StatusRow row;
  row.logger.logger = logger;
  row.logger.station = station;
  return row;
}

TEST(SiteFacts, PagesShowEachStationsPositionAndTheNewestLicenceAndCitation) {
  const auto now = std::chrono::system_clock::now();
  // Aschau's newest version is the newest of all; Karolinenfeld's moved.
  archive::StationVersion newest = Version(now - 1h, "Aschau", -33.5, -70.25, {}, "CC-BY-4.0");
  newest.station.network.citation = "SoilNet-Alpen (2026) <data>";
  newest.station.network.doi = "10.5281/zenodo.1234567";
  const std::vector<std::vector<archive::StationVersion>> histories = {
      {Version(now - 48h, "Karolinenfeld", 47.0, 12.0, 470.0, "CC0-1.0"),
       Version(now - 24h, "Karolinenfeld", 47.8912, 12.1234, 475.0, "CC0-1.0")},
      {Version(now - 30h, "Aschau", -33.5, -70.25, {}, "CC-BY-3.0"), newest},
      {Version(now - 2h, "Moosham", {}, {}, {}, "")}};
  const serve::SiteFacts facts = serve::SiteFactsOf(histories);
  EXPECT_EQ(facts.terms.license, "CC-BY-4.0");
  EXPECT_EQ(facts.terms.doi_address, "https://doi.org/10.5281/zenodo.1234567");

  const std::string overview = serve::OverviewPage(
      {RowOf("T1", "Aschau"), RowOf("T2", "Karolinenfeld"), RowOf("T3", "Moosham")}, facts);
  const std::string logger = serve::LoggerPage({"T1", "Aschau", std::nullopt}, facts.terms);
  for (const std::string& line :
       {std::string("<h2>Karolinenfeld</h2>\n<p class=\"position\" data-latitude=\"47.8912\" "
                    "data-longitude=\"12.1234\">47.8912\u00B0 N, 12.1234\u00B0 E, 475 m above "
                    "sea level</p>\n"),
        std::string("<h2>Aschau</h2>\n<p class=\"position\" data-latitude=\"-33.5\" "
                    "data-longitude=\"-70.25\">33.5\u00B0 S, 70.25\u00B0 W</p>\n"),
        std::string("<h2>Moosham</h2>\n<div class=\"table\">")}) {
    SCOPED_TRACE(line);
    EXPECT_NE(overview.find(line), std::string::npos) << overview;
  }
  const std::string footer =
      "<footer>\n<p class=\"license\">Licence: CC-BY-4.0</p>\n<p class=\"citation\">Cite as: "
      "SoilNet-Alpen (2026) &lt;data&gt; <a "
      "href=\"https://doi.org/10.5281/zenodo.1234567\">https://doi.org/10.5281/zenodo.1234567</"
      "a></p>\n</footer>\n";
  EXPECT_NE(overview.find(footer), std::string::npos) << overview;
  EXPECT_NE(logger.find(footer), std::string::npos) << logger;

  // A station file without those keys: no footer.
  const serve::SiteFacts bare = serve::SiteFactsOf({{Version(now, "Moosham", {}, {}, {}, "")}});
  EXPECT_EQ(serve::OverviewPage({RowOf("T3", "Moosham")}, bare).find("<footer>"),
            std::string::npos);
}

}  // namespace
