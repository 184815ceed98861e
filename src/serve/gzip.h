// The gzip form of a reply body, for clients that accept it.
#pragma once

#include <string>
#include <string_view>

namespace serve {

std::string Gzip(std::string_view bytes);

}  // namespace serve
