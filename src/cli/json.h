// The JSON the command line prints: one compact object per line, keys in
// the order they were set, UTF-8 as it stands.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace cli {

using Json = nlohmann::ordered_json;

// One line of output, without the line end. Text that is not valid UTF-8
// shows U+FFFD where it breaks, rather than ending the program.
std::string Dump(const Json& value);
// A JSON string literal of UTF-8 text, quotes included.
std::string JsonString(std::string_view utf8);
// A JSON array of strings.
std::string JsonStrings(const std::vector<std::string>& utf8_items);

}  // namespace cli
