// The files the pages load: the chart library from its Debian package
// (libjs-dygraphs) and the pages' own script and style, installed beside
// the program (share/datalogger/serve). Read once at start: a request
// names one of them by a fixed name and never reaches the file system.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace serve {

struct SiteFile {
  std::string content_type;
  std::string body;
};

// By the path the pages ask for ("/assets/dygraph.min.js").
using SiteFiles = std::map<std::string, SiteFile>;

// The share folders beside `program` (its bin/../share), then the system's
// (/usr/share); throws std::runtime_error naming a file that is in none.
SiteFiles LoadSiteFiles(const std::filesystem::path& program);

}  // namespace serve
