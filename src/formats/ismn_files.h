// The ISMN station files: into NETWORK/STATION/, one file per moisture or
// soil temperature channel ("sm" in m³/m³, "ts" in °C), named
// NETWORK_NETWORK_STATION_VARIABLE_DEPTH_DEPTH_SENSOR_START_END.stm, whose
// first line is
//   CSE NETWORK STATION LAT LON ELEV DEPTH DEPTH "SENSOR"
// (CSE is the network), then per record of the channel, in UTC:
//   YYYY/MM/DD HH:MM VALUE FLAG PROVIDER_FLAG
// FLAG: G good, M an error code (VALUE -9999), C01 moisture below 0, C02
// moisture above 0.6 m³/m³ or temperature beyond ±60 °C; PROVIDER_FLAG the
// logger's code ("ERR003") or OK.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/name_part.h"
#include "formats/record_stream.h"

namespace formats {

struct IsmnChannel {
  std::size_t logger = 0;
  std::size_t channel = 0;  // among its logger's channels
  std::string variable;     // "sm" or "ts"
  double depth = 0;         // metres
  std::string sensor;       // "unknown" where the station file names none
};

// The channels that get a file: moisture (in moisture mode) and soil
// temperature channels.
std::vector<IsmnChannel> IsmnChannels(const ExportMetadata& metadata);

// What the files need and the metadata lacks, as the station file names it:
// "latitude", "longitude", "depths (T12345FE: M1 T1)"; empty when nothing.
std::vector<std::string> IsmnMissing(const ExportMetadata& metadata);

std::string IsmnHeader(const std::string& network, const ExportMetadata& metadata,
                       const IsmnChannel& channel);
std::string IsmnFileName(const std::string& network, const std::string& station,
                         const IsmnChannel& channel, std::int64_t first_utc, std::int64_t last_utc);
// Appends the line of a cell (a value or an error code), with its LF.
void AppendIsmnLine(std::int64_t utc, const Cell& cell, const IsmnChannel& channel,
                    std::string& out);

}  // namespace formats
