// The little JSON the command line prints: one object per line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// A JSON string literal of UTF-8 text, quotes included.
std::string JsonString(std::string_view utf8);
// A JSON array of strings.
std::string JsonStrings(const std::vector<std::string>& utf8_items);

}  // namespace cli
