#include "archive/archive_location.h"

#include <algorithm>
#include <cstdlib>

namespace archive {

namespace {

constexpr std::string_view kFolder = "datalogger";
constexpr std::string_view kFile = "archive.sqlite";
constexpr std::string_view kHidden = "***";

std::optional<std::string_view> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

std::optional<std::filesystem::path> DefaultArchivePath(std::optional<std::string_view> xdg_data_home,
                                                        std::optional<std::string_view> home) {
  if (xdg_data_home && std::filesystem::path(*xdg_data_home).is_absolute()) {
    return std::filesystem::path(*xdg_data_home) / kFolder / kFile;
  }
  if (home && !home->empty()) return std::filesystem::path(*home) / ".local" / "share" / kFolder / kFile;
  return std::nullopt;
}

std::optional<std::filesystem::path> DefaultArchivePathFromEnvironment() {
  return DefaultArchivePath(Environment("XDG_DATA_HOME"), Environment("HOME"));
}

bool IsPostgresUri(std::string_view location) {
  return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::string LocationForMessages(std::string_view location) {
  std::string shown(location);
  if (!IsPostgresUri(location)) return shown;
  // scheme://user:password@host...: the password runs from the first ':'
  // of the user information to the '@' that ends it.
  const std::size_t user_start = shown.find("://") + 3;
  const std::size_t authority_end = std::min(shown.find_first_of("/?", user_start), shown.size());
  const std::size_t at = shown.rfind('@', authority_end);
  if (at != std::string::npos && at >= user_start) {
    const std::size_t colon = shown.find(':', user_start);
    if (colon < at) shown.replace(colon + 1, at - colon - 1, kHidden);
  }
  // ...?password=secret&...
  for (std::size_t key = shown.find("password=", authority_end); key != std::string::npos;
       key = shown.find("password=", key + 1)) {
    if (shown[key - 1] != '?' && shown[key - 1] != '&') continue;
    const std::size_t value = key + 9;
    shown.replace(value, std::min(shown.find('&', value), shown.size()) - value, kHidden);
  }
  return shown;
}

}  // namespace archive
