#include "cli/json.h"

namespace cli {

std::string Dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string JsonString(std::string_view utf8) { return Dump(Json(utf8)); }

std::string JsonStrings(const std::vector<std::string>& utf8_items) {
  return Dump(Json(utf8_items));
}

}  // namespace cli
