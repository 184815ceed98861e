// The location of a line behind a serial device server in raw TCP mode:
// tcp://HOST:PORT, HOST a name, an IPv4 address or an IPv6 address in
// brackets (tcp://[fe80::1]:4001), PORT 1 to 65535.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace port {

inline constexpr std::string_view kTcpScheme = "tcp://";

struct TcpLocation {
  std::string host;  // without the brackets of an IPv6 address
  std::string port;  // the digits, as the resolver takes a service
  friend bool operator==(const TcpLocation&, const TcpLocation&) = default;
};

// True when `location` names a TCP line at all (it may still be malformed).
inline bool IsTcpLocation(std::string_view location) { return location.starts_with(kTcpScheme); }

// The host and port of a tcp:// location; nullopt when it is none or
// malformed (no port, a port out of range, a path after it).
std::optional<TcpLocation> ParseTcpLocation(std::string_view location);

}  // namespace port
