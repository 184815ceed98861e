// The target of a request line ("/logger/T1%2Fx?from=...&points=10") as
// the site reads it: the path and the query decoded, each byte as sent
// (a "%00" stays a NUL, so a name is never cut short).
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace serve {

struct RequestTarget {
  std::string path;
  std::map<std::string, std::string> query;  // the first of a name given twice
};

RequestTarget DecodeTarget(std::string_view target);

}  // namespace serve
