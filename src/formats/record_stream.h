// What every export format is written from: the metadata of the export
// (the station, its loggers, each logger's channels, and the versions of
// the station file that held during the export) and a stream of records in
// the order they are written, each with its UTC time, the time the logger
// showed, the version that held at that time, and per channel the
// measurement file's value as that file rounds it, or its error code. The
// writers know nothing of the archive; the archive's side
// (archive_stream.h) fills this in.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "logger/measurement_quantity.h"

namespace formats {

struct StationMetadata {
  std::string name;
  // Decimal degrees (WGS 84, north and east positive) and metres above sea
  // level, where known.
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<double> elevation;
  std::string comment{};
  archive::NetworkInfo network{};
  bool operator==(const StationMetadata&) const = default;
};

struct ChannelMetadata {
  std::string head;  // the measurement file's column head: "M1", "T3", "AUX_P1"
  std::string unit;  // UTF-8 as the CSV names it ("%", "°C"), "" where none is known
  int quantity = 1;  // 1 to 9, as the logger numbers them
  int number = 1;    // 1 to 8: the channel of its quantity
};

// Where a channel measured while a version of the station file held.
struct ChannelPlace {
  std::optional<archive::Depth> depth;  // metres below the surface
  std::string sensor;           // "" where the station file names none
  std::string serial{};         // the probe's serial number, "" where none is named
  std::optional<double> saturation{};  // m³/m³, where the station file gives one
  bool operator==(const ChannelPlace&) const = default;
};

// A version of the station file as a logger's records of its time take it:
// the station's keys, and the place of each of the logger's channels.
struct LoggerVersion {
  StationMetadata station;
  std::vector<ChannelPlace> places;  // per channel of the logger
};

struct LoggerMetadata {
  std::string logger;  // its identity: "T12345FE", "address-11"
  // The union of the channels of its series, in channel order.
  std::vector<ChannelMetadata> channels;
  // Oldest first; at least one. A record says which of them held.
  std::vector<LoggerVersion> versions;
};

struct ExportMetadata {
  // The station as its newest version gives it: the export's name.
  StationMetadata station;
  std::vector<LoggerMetadata> loggers;
  logger::DisplayMode mode = logger::DisplayMode::moisture;
  // An export of a station (its records say which logger) rather than of
  // one logger.
  bool of_station = false;
};

enum class CellKind : std::uint8_t {
  value,   // a number
  error,   // the logger wrote an error code
  absent,  // the record's series does not record this channel
};

// One channel of a record, as the measurement file writes it.
struct Cell {
  CellKind kind = CellKind::absent;
  // The code's number among its quantity's codes: 0 to 9 for ERR000 to
  // ERR009 and 10 for ERR00X (quantity 1), 0 for ERR00 (the others).
  std::uint8_t code = 0;
  std::uint8_t size = 0;
  std::array<char, 13> text{};  // "48.0", "-103.2", "ERR003"
  float value = 0;              // the number of `text`; NaN unless a value

  std::string_view Text() const { return {text.data(), size}; }
};

// The cell of a value word of `quantity` (1 to 9) in `mode`.
Cell CellOf(int quantity, std::uint16_t word, logger::DisplayMode mode);

// The error codes a quantity's words can give, by their number in Cell::code.
std::vector<std::string> ErrorCodes(int quantity, logger::DisplayMode mode);

struct StreamRecord {
  std::size_t logger = 0;       // index into ExportMetadata::loggers
  std::int64_t utc = 0;         // seconds since 1970-01-01T00:00:00Z
  std::uint32_t count = 0;      // the logger's clock: seconds since 2000, standard time
  std::span<const Cell> cells;  // one per channel of its logger
  std::size_t version = 0;      // index into its logger's versions: the one that held
  std::uint64_t place = 0;      // in its series: the n-th record from the first, as the flash holds them
  std::size_t series = 0;       // which of its logger's series, oldest first: with `place`, flash order
};

class RecordStream {
 public:
  virtual ~RecordStream() = default;
  // The next record, or nullptr after the last; it stays valid until the
  // next call.
  virtual const StreamRecord* Next() = 0;
};

}  // namespace formats
