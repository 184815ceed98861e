#include "formats/data_package.h"

#include <nlohmann/json.hpp>

#include <cctype>

#include "formats/network_metadata.h"
#include "logger/utc_time.h"

namespace formats {
namespace {

using nlohmann::json;

// A package's or resource's name: lower case letters, digits and "-._/".
std::string PackageName(const std::string& text) {
  std::string name;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    name += std::isalnum(u) != 0 && u < 0x80   ? static_cast<char>(std::tolower(u))
            : c == '.' || c == '_' || c == '-' ? c
                                               : '-';
  }
  return name.empty() ? "-" : name;
}

// One contributor of the package, with the keys the network gives.
json Contributor(const std::string& name, const std::string& email, const std::string& url,
                 const std::string& organization, const char* role) {
  json contributor{{"title", name}, {"role", role}};
  if (!email.empty()) contributor["email"] = email;
  if (!url.empty()) contributor["path"] = url;
  if (!organization.empty()) contributor["organization"] = organization;
  return contributor;
}

json Schema(const std::vector<CsvColumn>& columns) {
  json fields = json::array();
  for (const CsvColumn& column : columns) {
    json field{{"name", column.name}, {"type", column.type}, {"description", column.description}};
    if (!column.format.empty()) field["format"] = column.format;
    fields.push_back(std::move(field));
  }
  // An empty cell: a channel the record's series lacks, or an error code
  // in its place (the errors column names it).
  return {{"fields", std::move(fields)}, {"missingValues", {""}}};
}

}  // namespace

std::filesystem::path DataPackagePath(const std::filesystem::path& csv) {
  std::string name = csv.filename().string();
  if (csv.extension() == ".csv") name.resize(name.size() - 4);
  return csv.parent_path() / (name + ".datapackage.json");
}

std::string DataPackageJson(const ExportMetadata& metadata, const std::vector<CsvColumn>& columns,
                            const DataPackageFacts& facts) {
  const archive::NetworkInfo& network = metadata.station.network;
  const std::string name = PackageName(DataPackagePath(facts.csv_name).stem().stem().string());
  json package{{"profile", "tabular-data-package"}, {"name", name}};
  const std::string doi = DoiAddress(network.doi);
  if (!doi.empty()) package["id"] = doi;
  package["title"] = network.title.empty() ? facts.title : network.title;
  if (!network.summary.empty()) package["description"] = network.summary;
  if (!network.keywords.empty()) package["keywords"] = network.keywords;
  if (facts.created) package["created"] = logger::UtcText(*facts.created);
  if (!network.license.empty()) package["licenses"] = json::array({{{"name", network.license}}});
  if (!network.citation.empty() || !doi.empty()) {
    json source{{"title", network.citation.empty() ? doi : network.citation}};
    if (!doi.empty()) source["path"] = doi;
    package["sources"] = json::array({std::move(source)});
  }
  json contributors = json::array();
  if (!network.creator_name.empty())
    contributors.push_back(Contributor(network.creator_name, network.creator_email,
                                       network.creator_url, network.institution, "author"));
  if (!network.publisher_name.empty())
    contributors.push_back(Contributor(network.publisher_name, network.publisher_email,
                                       network.publisher_url, "", "publisher"));
  if (!contributors.empty()) package["contributors"] = std::move(contributors);
  package["resources"] = json::array({{{"name", name},
                                       {"path", facts.csv_name},
                                       {"profile", "tabular-data-resource"},
                                       {"format", "csv"},
                                       {"mediatype", "text/csv"},
                                       {"encoding", "utf-8"},
                                       {"dialect",
                                        {{"delimiter", ","},
                                         {"lineTerminator", "\r\n"},
                                         {"quoteChar", "\""},
                                         {"doubleQuote", true},
                                         {"header", true}}},
                                       {"schema", Schema(columns)}}});
  return package.dump(2) + "\n";
}

}  // namespace formats
