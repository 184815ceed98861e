// A name from outside (a logger's entry, a station or sensor name) as one
// part of a file name: every blank, control character and character unsafe
// in a file name ("/", "\", ":", ...) becomes "_", and "", "." and ".."
// become "_", so the part never leaves its folder. Blanks go too, since
// the ISMN files' names and header fields are split at "_" and blanks.
#pragma once

#include <string>
#include <string_view>

namespace formats {

std::string SafeNamePart(std::string_view name);

}  // namespace formats
