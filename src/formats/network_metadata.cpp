#include "formats/network_metadata.h"

#include "formats/name_part.h"

namespace formats {

std::string NetworkName(const archive::NetworkInfo& network) {
  return network.name.empty() ? "datalogger" : network.name;
}

std::string DatasetId(const ExportMetadata& metadata, const LoggerMetadata* logger) {
  std::string id = SafeNamePart(NetworkName(metadata.station.network)) + "." +
                   SafeNamePart(metadata.station.name);
  // A logger without a station stands for one under its own name.
  if (logger != nullptr && logger->logger != metadata.station.name)
    id += "." + SafeNamePart(logger->logger);
  return id;
}

std::string IsoDuration(std::int64_t seconds) {
  if (seconds <= 0) return "PT0S";
  std::string text = "P";
  if (seconds >= 86400) text += std::to_string(seconds / 86400) + "D";
  seconds %= 86400;
  if (seconds == 0) return text;
  text += "T";
  for (const auto& [size, unit] : {std::pair{3600, 'H'}, std::pair{60, 'M'}, std::pair{1, 'S'}}) {
    if (seconds >= size) text += std::to_string(seconds / size) + unit;
    seconds %= size;
  }
  return text;
}

std::string DoiAddress(const std::string& doi) {
  if (doi.empty() || doi.starts_with("https://") || doi.starts_with("http://")) return doi;
  return "https://doi.org/" + (doi.starts_with("doi:") ? doi.substr(4) : doi);
}

std::string References(const archive::NetworkInfo& network) {
  const std::string doi = DoiAddress(network.doi);
  if (network.citation.empty() || doi.empty()) return network.citation + doi;
  return network.citation + "\n" + doi;
}

}  // namespace formats
