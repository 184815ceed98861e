#include "archive/password_mask.h"

#include <algorithm>

namespace archive {

bool MayHoldPassword(std::string_view uri) {
  if (uri.find("password") != std::string_view::npos) return true;
  const std::size_t start = uri.find("://");
  if (start == std::string_view::npos) return false;
  const std::size_t at = uri.rfind('@');
  if (at == std::string_view::npos || at < start) return false;
  return uri.substr(start + 3, at - start - 3).find(':') != std::string_view::npos;
}

std::string QuotedOutsideHidden(std::string_view text, std::string_view shown_location,
                                const std::vector<std::string>& words) {
  std::string shown;
  std::size_t at = 0;
  for (;;) {
    const std::size_t open = text.find('"', at);
    const std::size_t close = open == std::string_view::npos ? open : text.find('"', open + 1);
    if (close == std::string_view::npos) break;
    const std::string_view quoted = text.substr(open + 1, close - open - 1);
    shown.append(text.substr(at, open + 1 - at));
    const bool known = shown_location.find(quoted) != std::string_view::npos ||
                       std::find(words.begin(), words.end(), quoted) != words.end();
    shown.append(known ? quoted : "***");
    shown += '"';
    at = close + 1;
  }
  shown.append(text.substr(at));
  return shown;
}

}  // namespace archive
