// The ISMN station files: into NETWORK/STATION/, one file per moisture or
// soil temperature channel ("sm" in m³/m³, "ts" in °C), named
// NETWORK_NETWORK_STATION_VARIABLE_DEPTH_DEPTH_SENSOR_START_END.stm, whose
// first line is
//   CSE NETWORK STATION LAT LON ELEV DEPTH DEPTH "SENSOR"
// (CSE is the network), then per record of the channel, in UTC:
//   YYYY/MM/DD HH:MM VALUE FLAG PROVIDER_FLAG
// FLAG: M an error code (VALUE -9999); else the hub's codes of the value's
// quality flags (record_flags.h) joined by commas ("C01,D06"); else U where
// a flag the hub has no code of (time_not_increasing, manual) marks it, or
// where not every check of its quantity ran over it (a moisture channel
// without a saturation or a soil temperature at its depth); else G.
// PROVIDER_FLAG the logger's code ("ERR003") or M. A channel whose depth, sensor or
// station changed between versions of the station file gets a file per
// place, each record in the file of its version's place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/name_part.h"
#include "formats/record_stream.h"
#include "quality/quality_flag.h"

namespace formats {

struct IsmnChannel {
  std::size_t logger = 0;
  std::size_t channel = 0;  // among its logger's channels
  std::string variable;     // "sm" or "ts"
};

// The channels that get files: moisture (in moisture mode) and soil
// temperature channels.
std::vector<IsmnChannel> IsmnChannels(const ExportMetadata& metadata);

// Where a channel's records of one version were measured: what names their
// file and fills its header.
struct IsmnPlace {
  std::string variable;  // "sm" or "ts"
  archive::Depth depth;  // metres, from and to
  std::string sensor;    // "unknown" where the station file names none
  double latitude = 0;
  double longitude = 0;
  std::optional<double> elevation;
  bool operator==(const IsmnPlace&) const = default;
};

// The place of the channel in its logger's `version`; nullopt when the
// version lacks the station's latitude or longitude or the channel's depth.
std::optional<IsmnPlace> IsmnPlaceOf(const ExportMetadata& metadata, const IsmnChannel& channel,
                                     std::size_t version);

// What the files of the records lack, noted record by record.
class IsmnMissing {
 public:
  explicit IsmnMissing(const ExportMetadata& metadata);
  // The channel has a record in `version`, which lacks its place.
  void Note(const IsmnChannel& channel, std::size_t version);
  bool Any() const { return latitude_ || longitude_ || depths_; }
  // As the station file names them: "latitude", "longitude",
  // "depths (T12345FE: M1 T1)"; empty when nothing.
  std::vector<std::string> Names() const;

 private:
  const ExportMetadata& metadata_;
  bool latitude_ = false;
  bool longitude_ = false;
  bool depths_ = false;
  std::vector<std::vector<bool>> depth_;  // per logger, per channel
};

// The sensor's name as the header's SENSOR field: blanks made `-`, quotes
// dropped ("TDR 1" -> "TDR-1").
std::string IsmnSensor(std::string sensor);

std::string IsmnHeader(const std::string& network, const std::string& station,
                       const IsmnPlace& place);
// `replicate`: the file's number among replicate sensors of its place, put
// after the sensor's name as the hub numbers them ("TDR-1_2"); 0 for none.
std::string IsmnFileName(const std::string& network, const std::string& station,
                         const IsmnPlace& place, std::size_t replicate, std::int64_t first_utc,
                         std::int64_t last_utc);
// Appends the line of a cell (a value or an error code), with its LF: its
// quality flags, and whether every check of its quantity ran over it.
void AppendIsmnLine(std::int64_t utc, const Cell& cell, const IsmnPlace& place,
                    quality::Flags flags, bool all_checked, std::string& out);

}  // namespace formats
