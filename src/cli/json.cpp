#include "cli/json.h"

#include <cstdio>

namespace cli {

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string JsonStrings(const std::vector<std::string>& utf8_items) {
  std::string out = "[";
  for (std::size_t i = 0; i < utf8_items.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += JsonString(utf8_items[i]);
  }
  out.push_back(']');
  return out;
}

}  // namespace cli
