#include "serve/request_target.h"

namespace serve {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%41" as "A"; a "%" without two hex digits after it stays as it is. In a
// query "+" is a blank, as forms send it.
std::string Unescaped(std::string_view text, bool plus_is_blank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && plus_is_blank) {
      out += ' ';
      continue;
    }
    const int high = c == '%' && i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
    if (low < 0) {
      out += c;
      continue;
    }
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace

RequestTarget DecodeTarget(std::string_view target) {
  RequestTarget decoded;
  const std::size_t mark = target.find('?');
  decoded.path = Unescaped(target.substr(0, mark), false);
  if (mark == std::string_view::npos) return decoded;
  std::string_view rest = target.substr(mark + 1);
  while (!rest.empty()) {
    const std::size_t end = rest.find('&');
    const std::string_view pair = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (pair.empty()) continue;
    const std::size_t equals = pair.find('=');
    decoded.query.emplace(Unescaped(pair.substr(0, equals), true),
                          equals == std::string_view::npos
                              ? std::string()
                              : Unescaped(pair.substr(equals + 1), true));
  }
  return decoded;
}

}  // namespace serve
