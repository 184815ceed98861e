#include "serve/site_facts.h"

#include <set>

#include "formats/network_metadata.h"

namespace serve {

SiteFacts SiteFactsOf(const std::vector<std::vector<archive::StationVersion>>& histories) {
  SiteFacts facts;
  const archive::StationVersion* newest = nullptr;
  for (const std::vector<archive::StationVersion>& history : histories) {
    if (history.empty()) continue;
    const archive::StationInfo& station = history.back().station;
    facts.stations.push_back(
        {station.name, station.latitude, station.longitude, station.elevation});
    if (newest == nullptr || history.back().seen > newest->seen) newest = &history.back();
  }
  if (newest == nullptr) return facts;
  const archive::NetworkInfo& network = newest->station.network;
  facts.terms = {network.license, network.citation, formats::DoiAddress(network.doi)};
  return facts;
}

SiteFacts SiteFactsOf(const archive::Archive& archive) {
  std::set<std::string> stations;
  for (const archive::LoggerSummary& summary : archive.Summaries())
    if (summary.station) stations.insert(*summary.station);
  std::vector<std::vector<archive::StationVersion>> histories;
  for (const std::string& station : stations) histories.push_back(archive.StationHistory(station));
  return SiteFactsOf(histories);
}

}  // namespace serve
