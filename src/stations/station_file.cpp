#include "stations/station_file.h"

#include <toml++/toml.h>

#include <algorithm>

#include "archive/archive_location.h"
#include "port/tcp_location.h"

namespace stations {
namespace {

constexpr std::string_view kStationKey = "station";

int LineOfNode(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

// Collects the faults of one file, each prefixed with where it is.
class Faults {
 public:
  explicit Faults(std::string_view file_name, std::vector<std::string>& errors)
      : file_name_(file_name), errors_(errors) {}
  void At(int line, const std::string& what) {
    errors_.push_back(file_name_ + ":" + std::to_string(line) + ": " + what);
  }
  void InFile(const std::string& what) { errors_.push_back(file_name_ + ": " + what); }

 private:
  std::string file_name_;
  std::vector<std::string>& errors_;
};

// "station 2 (com6)", or "station 2" before its port is known.
std::string StationName(std::size_t number, const Station& station) {
  std::string name = "station " + std::to_string(number);
  if (!station.port.empty()) name += " (" + station.port + ")";
  return name;
}

// A control character (a NUL above all, which would end the path the
// system opens) in a text of the file; its code, shown as 0x00.
std::optional<std::string> ControlFault(std::string_view key, std::string_view text) {
  const auto control = std::find_if(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  if (control == text.end()) return std::nullopt;
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto code = static_cast<unsigned char>(*control);
  return std::string(key) + " holds the control character 0x" + kHex[code >> 4] + kHex[code & 0xF];
}

std::optional<std::string> PortFault(const std::string& port) {
  if (port.empty()) return "port is empty";
  if (port::IsTcpLocation(port) && !port::ParseTcpLocation(port))
    return "port '" + port + "' is not tcp://HOST:PORT (PORT 1 to 65535)";
  return std::nullopt;
}

std::optional<std::string> ArchiveFault(const std::string& archive) {
  if (archive.empty()) return "archive is empty";
  if (auto fault = ControlFault("archive", archive)) return fault;
  // Anything else with a scheme would be taken for a file's path.
  if (archive.find("://") != std::string::npos && !archive::IsPostgresUri(archive))
    return "archive '" + archive + "' is neither a file nor a postgresql:// URI";
  return std::nullopt;
}

// The addresses of a station, or the fault that makes them none.
std::optional<std::string> ReadAddresses(const toml::node& node,
                                         std::vector<std::uint8_t>& addresses) {
  const toml::array* list = node.as_array();
  if (list == nullptr) return "addresses must be a list of bus addresses, such as [11, 254]";
  if (list->empty())
    return "addresses is empty; leave it out to sync every logger the search finds";
  for (const toml::node& item : *list) {
    const std::optional<std::int64_t> value =
        item.is_integer() ? item.value<std::int64_t>() : std::nullopt;
    if (!value || *value < 0 || *value > 255) {
      std::string shown;
      if (const auto text = item.value<std::string>())
        shown = "'" + *text + "'";
      else if (value)
        shown = std::to_string(*value);
      else
        shown = "an item";
      return "addresses: " + shown + " is not a bus address from 0 to 255";
    }
    const auto address = static_cast<std::uint8_t>(*value);
    if (std::find(addresses.begin(), addresses.end(), address) != addresses.end())
      return "addresses lists " + std::to_string(address) + " twice";
    addresses.push_back(address);
  }
  return std::nullopt;
}

// One [[station]] table; its faults go to `faults`.
Station ReadStation(const toml::table& table, std::size_t number, Faults& faults) {
  Station station;
  station.line = LineOfNode(table);
  // The port first, so that every other message can name it.
  const toml::node* port = table.get("port");
  if (port != nullptr) {
    if (const auto text = port->value<std::string>(); !text || !port->is_string()) {
      faults.At(LineOfNode(*port),
                StationName(number, station) + ": port must be a text in quotes");
    } else if (const auto control = ControlFault("port", *text)) {
      // Not shown: the station is named by its number alone.
      faults.At(LineOfNode(*port), StationName(number, station) + ": " + *control);
    } else {
      station.port = *text;
      if (const auto fault = PortFault(station.port))
        faults.At(LineOfNode(*port), StationName(number, station) + ": " + *fault);
    }
  } else {
    faults.At(station.line, StationName(number, station) + " has no port");
  }
  for (const auto& [key, node] : table) {
    const std::string_view name = key.str();
    const int line = LineOfNode(node);
    auto fault = [&](const std::string& what) {
      faults.At(line, StationName(number, station) + ": " + what);
    };
    if (name == "port") continue;
    if (name == "addresses") {
      if (const auto error = ReadAddresses(node, station.addresses)) fault(*error);
    } else if (name == "archive") {
      if (!node.is_string()) {
        fault("archive must be a text in quotes");
        continue;
      }
      station.archive = *node.value<std::string>();
      if (const auto error = ArchiveFault(*station.archive)) fault(*error);
    } else if (name == "line_delay_ms") {
      const std::optional<std::int64_t> delay =
          node.is_integer() ? node.value<std::int64_t>() : std::nullopt;
      if (!delay || *delay < 0 || *delay > kMaxLineDelayMs) {
        fault("line_delay_ms must be a whole number of milliseconds from 0 to " +
              std::to_string(kMaxLineDelayMs));
        continue;
      }
      station.line_delay_ms = static_cast<std::uint32_t>(*delay);
    } else {
      fault("unknown key '" + std::string(name) +
            "' (a station takes port, addresses, archive and line_delay_ms)");
    }
  }
  return station;
}

// A second station on a line already taken.
void CheckLinesOnce(const std::vector<Station>& stations, const LineOf& line_of, Faults& faults) {
  std::vector<std::pair<std::string, std::size_t>> taken;  // line, index of its station
  for (std::size_t i = 0; i < stations.size(); ++i) {
    const Station& station = stations[i];
    if (station.port.empty() || PortFault(station.port)) continue;
    const std::string line = line_of(station.port);
    const auto first =
        std::find_if(taken.begin(), taken.end(), [&](const auto& t) { return t.first == line; });
    if (first == taken.end()) {
      taken.emplace_back(line, i);
      continue;
    }
    const Station& earlier = stations[first->second];
    std::string what = StationName(i + 1, station) + ": the same line as " +
                       StationName(first->second + 1, earlier) + " at line " +
                       std::to_string(earlier.line);
    if (line != station.port || line != earlier.port) what += " (" + line + ")";
    faults.At(station.line, what);
  }
}

}  // namespace

StationFile ParseStationFile(std::string_view text, std::string_view file_name,
                             const LineOf& line_of) {
  StationFile file;
  Faults faults(file_name, file.errors);
  toml::table document;
  try {
    document = toml::parse(text, file_name);
  } catch (const toml::parse_error& error) {
    faults.At(static_cast<int>(error.source().begin.line),
              "not a TOML file: " + std::string(error.description()));
    return file;
  }
  for (const auto& [key, node] : document) {
    if (key.str() == kStationKey) continue;
    faults.At(LineOfNode(node),
              "unknown key '" + std::string(key.str()) + "' (the file holds [[station]] tables)");
  }
  const toml::node* stations = document.get(kStationKey);
  if (stations == nullptr) {
    if (file.errors.empty()) faults.InFile("no [[station]] in the file");
    return file;
  }
  const toml::array* tables = stations->as_array();
  if (tables == nullptr || !tables->is_array_of_tables()) {
    faults.At(LineOfNode(*stations), "write each station as a [[station]] table");
    return file;
  }
  for (std::size_t i = 0; i < tables->size(); ++i)
    file.stations.push_back(ReadStation(*tables->get(i)->as_table(), i + 1, faults));
  CheckLinesOnce(file.stations, line_of, faults);
  if (!file.errors.empty()) file.stations.clear();
  return file;
}

}  // namespace stations
