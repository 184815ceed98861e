// The station file of `datalogger-cli collect`: a TOML file with one
// [[station]] table per line to collect from.
//
//   [[station]]
//   port = "/dev/ttyUSB0"          # a device path, a port name (com5) or tcp://HOST:PORT
//   addresses = [11, 254]          # optional; without it every logger the search finds
//   archive = "postgresql://..."   # optional; else --archive, else the default archive
//   line_delay_ms = 400            # optional; added to every wait and read time-out
//
// A station takes these keys and no other; a text holding a control
// character is refused; the file takes [[station]]
// tables and nothing else. Two stations on the same line would fight over
// it, so a port may appear once, compared as the line it opens (a port
// name as the device its link names).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stations {

struct Station {
  std::string port;                     // as written in the file
  std::vector<std::uint8_t> addresses;  // in the file's order; empty: every logger found
  std::optional<std::string> archive;   // the station's own archive
  int line = 0;                         // of its [[station]] header
  std::uint32_t line_delay_ms = 0;      // a slow line's delay (a cellular modem)
};

// A station file larger than this is no station file and is not read.
inline constexpr std::size_t kStationFileSizeLimit = 1024 * 1024;

// The longest line delay a station may give: a minute.
inline constexpr std::int64_t kMaxLineDelayMs = 60'000;

struct StationFile {
  std::vector<Station> stations;
  // Every fault found, each one line that names the file, the line and the
  // station ("stations.toml:7: station 2 (com6): unknown key 'adresses'");
  // none when the file is good.
  std::vector<std::string> errors;
};

// The line a port opens: the device path or tcp:// location a port name
// stands for, a device path as itself.
using LineOf = std::function<std::string(const std::string& port)>;

// Reads the stations from `text`; `file_name` is how the messages name
// the file.
StationFile ParseStationFile(std::string_view text, std::string_view file_name,
                             const LineOf& line_of);

}  // namespace stations
