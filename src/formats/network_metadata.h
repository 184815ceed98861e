// The network's metadata as the exports carry it: the name its files go
// under, a dataset's id, durations in ISO 8601 and the references a reader
// cites (the station file's [network] table, archive::NetworkInfo).
#pragma once

#include <cstdint>
#include <string>

#include "archive/archive.h"
#include "formats/record_stream.h"

namespace formats {

// The station file's network name, else "datalogger".
std::string NetworkName(const archive::NetworkInfo& network);

// The id of a file of `metadata`: "NETWORK.STATION" for the station's,
// "NETWORK.STATION.LOGGER" for one logger's ("NETWORK.LOGGER" for a logger
// of no station); blanks and characters unsafe in a name as "_".
std::string DatasetId(const ExportMetadata& metadata, const LoggerMetadata* logger);

// ISO 8601: "P1DT2H30M", "PT10M", "PT0S".
std::string IsoDuration(std::int64_t seconds);

// The DOI as its address ("https://doi.org/10.5281/zenodo.1"); "" for none.
// One given as an address already stays as it is.
std::string DoiAddress(const std::string& doi);

// How to cite the network's data: its citation and its DOI's address, one
// a line; "" when it gives neither.
std::string References(const archive::NetworkInfo& network);

}  // namespace formats
