#include "port/tcp_location.h"

#include <algorithm>
#include <cctype>

namespace port {
namespace {

bool IsPortNumber(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  if (!std::all_of(text.begin(), text.end(),
                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return false;
  const int value = std::stoi(std::string(text));
  return value >= 1 && value <= 65535;
}

}  // namespace

std::optional<TcpLocation> ParseTcpLocation(std::string_view location) {
  if (!IsTcpLocation(location)) return std::nullopt;
  const std::string_view rest = location.substr(kTcpScheme.size());
  std::string_view host;
  std::string_view after_host;
  if (rest.starts_with('[')) {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = rest.substr(1, close - 1);
    after_host = rest.substr(close + 1);
  } else {
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = rest.substr(0, colon);
    after_host = rest.substr(colon);
  }
  // Without brackets the host ends at the first colon, so an IPv6 address
  // without them leaves no port behind.
  if (host.empty() || host.find_first_of("[]/") != std::string_view::npos) return std::nullopt;
  if (!after_host.starts_with(':') || !IsPortNumber(after_host.substr(1))) return std::nullopt;
  return TcpLocation{std::string(host), std::string(after_host.substr(1))};
}

}  // namespace port
