#include "archive/archive_location.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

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

std::optional<std::filesystem::path> DefaultArchivePath(
    std::optional<std::string_view> xdg_data_home, std::optional<std::string_view> home) {
  if (xdg_data_home && std::filesystem::path(*xdg_data_home).is_absolute()) {
    return std::filesystem::path(*xdg_data_home) / kFolder / kFile;
  }
  if (home && !home->empty())
    return std::filesystem::path(*home) / ".local" / "share" / kFolder / kFile;
  return std::nullopt;
}

std::optional<std::filesystem::path> DefaultArchivePathFromEnvironment() {
  return DefaultArchivePath(Environment("XDG_DATA_HOME"), Environment("HOME"));
}

bool IsPostgresUri(std::string_view location) {
  return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

namespace {

struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Where a URI holds a password, in order.
std::vector<Span> PasswordSpans(std::string_view location) {
  std::vector<Span> spans;
  if (!IsPostgresUri(location)) return spans;
  // scheme://user:password@host...: the password runs from the first ':'
  // of the user information to the '@' that ends it.
  const std::size_t user_start = location.find("://") + 3;
  const std::size_t authority_end =
      std::min(location.find_first_of("/?", user_start), location.size());
  const std::size_t at = location.rfind('@', authority_end);
  if (at != std::string_view::npos && at >= user_start) {
    const std::size_t colon = location.find(':', user_start);
    if (colon < at) spans.push_back({colon + 1, at});
  }
  // ...?password=secret&...
  for (std::size_t key = location.find("password=", authority_end); key != std::string_view::npos;
       key = location.find("password=", key + 1)) {
    if (location[key - 1] != '?' && location[key - 1] != '&') continue;
    const std::size_t value = key + 9;
    spans.push_back({value, std::min(location.find('&', value), location.size())});
  }
  return spans;
}

}  // namespace

std::string LocationForMessages(std::string_view location) {
  std::string shown(location);
  const std::vector<Span> spans = PasswordSpans(location);
  for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
    shown.replace(span->begin, span->end - span->begin, kHidden);
  }
  return shown;
}

std::vector<std::string> PasswordsIn(std::string_view location) {
  std::vector<std::string> passwords;
  for (const Span& span : PasswordSpans(location)) {
    if (span.end > span.begin)
      passwords.emplace_back(location.substr(span.begin, span.end - span.begin));
  }
  return passwords;
}

}  // namespace archive
