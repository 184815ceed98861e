// The station file of `datalogger-cli collect`: a TOML file with one
// [[station]] table per line to collect from, and at most one [network]
// table of the network's data.
//
//   [network]                      # optional, every key optional
//   name = "SoilNet-Alpen"         # the network's short name
//   title = "..."                  # and summary, citation, doi, institution, project,
//                                  # acknowledgement, creator_name, creator_email,
//                                  # creator_url, publisher_name, publisher_email, publisher_url
//   keywords = ["soil moisture"]   # texts
//   license = "CC-BY-4.0"          # an SPDX identifier, or ids joined by AND, OR, WITH
//
//   [[station]]
//   port = "/dev/ttyUSB0"          # a device path, a port name (com5) or tcp://HOST:PORT
//   addresses = [11, 254]          # optional; without it every logger the search finds
//   archive = "postgresql://..."   # optional; else --archive, else the default archive
//   line_delay_ms = 400            # optional; added to every wait and read time-out
//   name = "Karolinenfeld"         # optional, unique in the file; default: its port as written
//   latitude = 47.8912             # optional, with longitude: WGS 84 degrees
//   longitude = 12.1234
//   elevation = 475.0              # optional: metres above sea level
//   utc_offset = "+01:00"          # optional: the loggers' standard time
//   clock_max_drift = 30           # optional: seconds; 0 (the default) never sets a clock
//   comment = "..."                # optional
//
//   [[station.logger]]             # what a logger of the station measures where
//   address = 11                   # or: entry = "T12345FE"
//   depths = [0.05, [0.1, 0.3]]    # metres below the surface of probe channels 1, 2, ...:
//                                  # a depth, or [from, to] for a probe across a range
//   sensors = ["TDR-1", "TDR-2"]
//   serials = ["A1234", "A1235"]   # the probes' serial numbers
//   saturation = [0.45, 0.48]      # m³/m³, above 0 and at most 1
//   since = "2026-05-01T10:00:00Z" # UTC, with the Z (a TOML date-time in UTC too): the
//                                  # time of the installation these keys hold from
//
// A station takes these keys and no other; a text holding a control
// character (C0, DEL or C1) is refused, and so is a number that is not
// finite (nan, inf); the file takes [network] and [[station]] tables and
// nothing else. Two stations on the same line would fight over
// it, so a port may appear once, compared as the line it opens (a port
// name as the device its link names).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"

namespace stations {

// A [[station.logger]] table: the logger by its address or its entry.
struct StationLogger {
  std::optional<std::uint8_t> address;
  std::optional<std::string> entry;
  std::vector<archive::Depth> depths;   // m below the surface, of probe channels 1, 2, ...
  std::vector<std::string> sensors;     // the names of those channels' sensors
  int line = 0;                         // of its [[station.logger]] header
  std::vector<std::string> serials{};   // the serial numbers of those channels' probes
  std::vector<double> saturation{};     // m³/m³, of those channels
  std::optional<std::int64_t> since{};  // UTC seconds since 1970: from when these hold
};

// A logger has at most this many probe channels (M1 to M8).
inline constexpr std::size_t kProbeChannels = 8;

struct Station {
  std::string port;                            // as written in the file
  std::vector<std::uint8_t> addresses;         // in the file's order; empty: every logger found
  std::optional<std::string> archive;          // the station's own archive
  int line = 0;                                // of its [[station]] header
  std::uint32_t line_delay_ms = 0;             // a slow line's delay (a cellular modem)
  std::string name{};                          // as written, else the port
  std::optional<double> latitude{};            // WGS 84 degrees, north positive
  std::optional<double> longitude{};           // east positive
  std::optional<double> elevation{};           // m above sea level
  std::optional<std::int32_t> utc_offset_s{};  // of the loggers' standard time
  std::int64_t clock_max_drift = 0;            // s; 0: the clock is never set
  std::vector<StationLogger> loggers{};
  std::string comment{};
  archive::NetworkInfo network{};  // the file's [network] table, the same in every station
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

// Why a text holding a control character is refused: "KEY holds the
// control character 0x0A" (C0 and DEL), "... U+0085" (C1, in UTF-8); none
// when it holds none. The station file's texts take this check, and so do
// the operator's other texts kept in the archive.
std::optional<std::string> ControlFault(std::string_view key, std::string_view text);

// The faults of loggers whose `since` is after `now`: an installation
// cannot hold from a time still to come. One line each, as
// ParseStationFile names its faults.
std::vector<std::string> SinceFaults(const std::vector<Station>& stations,
                                     std::string_view file_name,
                                     std::chrono::system_clock::time_point now);

}  // namespace stations
