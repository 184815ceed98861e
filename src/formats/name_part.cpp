#include "formats/name_part.h"

#include <cstring>

namespace formats {

std::string SafeNamePart(std::string_view name) {
  std::string part(name);
  for (char& c : part) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr) c = '_';
  }
  if (part.empty() || part == "." || part == "..") return "_";
  return part;
}

}  // namespace formats
