/*
 * Runs a table of texts through ParseTcpLocation and compares each result with the expected host
 * and port, or with nothing where the text must be refused.
 */
#include "port/tcp_location.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using port::TcpLocation;

TEST(TcpLocation, HostAndPortOrNothing) {
  struct Case {
    const char* location;
    std::optional<TcpLocation> parsed;
  };
  // Ports 1 and 65535 pass while 0 and 65536 fail, so a range check off by one at either end shows
  // up.
  const Case cases[] = {
      {"tcp://10.0.0.7:4001", TcpLocation{"10.0.0.7", "4001"}},
      {"tcp://moxa-field3.example.net:950", TcpLocation{"moxa-field3.example.net", "950"}},
      {"tcp://[fe80::1]:4001", TcpLocation{"fe80::1", "4001"}},
      {"tcp://[::1]:1", TcpLocation{"::1", "1"}},
      {"tcp://h:65535", TcpLocation{"h", "65535"}},
      // Not one: another path, no host, no port or one out of range, an
      // IPv6 address without its brackets, anything after the port.
      {"/dev/ttyUSB0", std::nullopt},
      {"udp://10.0.0.7:4001", std::nullopt},
      {"tcp://", std::nullopt},
      {"tcp://:4001", std::nullopt},
      {"tcp://10.0.0.7", std::nullopt},
      {"tcp://10.0.0.7:", std::nullopt},
      {"tcp://10.0.0.7:0", std::nullopt},
      {"tcp://10.0.0.7:65536", std::nullopt},
      {"tcp://10.0.0.7:40a1", std::nullopt},
      {"tcp://10.0.0.7:-1", std::nullopt},
      {"tcp://10.0.0.7:4001/", std::nullopt},
      {"tcp://fe80::1:4001", std::nullopt},
      {"tcp://[fe80::1:4001", std::nullopt},
      {"tcp://[]:4001", std::nullopt},
      {"tcp://[fe80::1]4001", std::nullopt},
  };
  // EXPECT_EQ carries on after a mismatch, so one run reports every wrong row by its text.
  for (const Case& c : cases) EXPECT_EQ(port::ParseTcpLocation(c.location), c.parsed) << c.location;
}

}  // namespace
