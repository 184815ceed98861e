#include "serve/site_files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace serve {
namespace {

namespace fs = std::filesystem;

struct Wanted {
  const char* asked;   // the page's path
  const char* folder;  // under share/
  const char* name;
  const char* content_type;
};

constexpr Wanted kWanted[] = {
    {"/assets/dygraph.min.js", "javascript/dygraphs", "dygraph.min.js",
     "text/javascript; charset=utf-8"},
    {"/assets/dygraph.min.css", "javascript/dygraphs", "dygraph.min.css",
     "text/css; charset=utf-8"},
    {"/assets/logger.js", "datalogger/serve", "logger.js", "text/javascript; charset=utf-8"},
    {"/assets/serve.css", "datalogger/serve", "serve.css", "text/css; charset=utf-8"},
};

}  // namespace

SiteFiles LoadSiteFiles(const fs::path& program) {
  const std::vector<fs::path> shares = {program.parent_path().parent_path() / "share",
                                        "/usr/share"};
  SiteFiles files;
  for (const Wanted& wanted : kWanted) {
    bool found = false;
    for (const fs::path& share : shares) {
      std::ifstream file(share / wanted.folder / wanted.name, std::ios::binary);
      if (!file) continue;
      std::ostringstream body;
      body << file.rdbuf();
      files[wanted.asked] = {wanted.content_type, body.str()};
      found = true;
      break;
    }
    if (!found)
      throw std::runtime_error(std::string("cannot find ") + wanted.folder + "/" + wanted.name +
                               " in " + shares.front().string() + " or /usr/share" +
                               (std::string(wanted.folder).starts_with("javascript")
                                    ? " (Debian package libjs-dygraphs)"
                                    : ""));
  }
  return files;
}

}  // namespace serve
