#include "stations/station_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "archive/archive_location.h"
#include "logger/utc_time.h"
#include "port/tcp_location.h"

namespace stations {
namespace {

constexpr std::string_view kStationKey = "station";
constexpr std::string_view kNetworkKey = "network";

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

}  // namespace

// A NUL above all would end the path the system opens, and a line break
// (also U+0085) would split the line of a file made from the text.
std::optional<std::string> ControlFault(std::string_view key, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto hex = [](unsigned code) { return std::string{kHex[code >> 4], kHex[code & 0xF]}; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto code = static_cast<unsigned char>(text[i]);
    if (code < 0x20 || code == 0x7F)
      return std::string(key) + " holds the control character 0x" + hex(code);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
    if (code == 0xC2 && next >= 0x80 && next <= 0x9F)
      return std::string(key) + " holds the control character U+00" + hex(next);
  }
  return std::nullopt;
}

namespace {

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

// Where a number of the file may lie; none: anywhere, but finite.
struct Range {
  double low = 0;
  double high = 0;
};

// A number of the file (whole or with a fraction), finite (TOML's nan and
// inf would be stored as no value) and within `range`.
std::optional<std::string> ReadNumber(const toml::node& node, std::string_view key,
                                      std::optional<Range> range, std::optional<double>& value) {
  const std::optional<double> number = node.is_number() ? node.value<double>() : std::nullopt;
  if (!number || !std::isfinite(*number) ||
      (range && (*number < range->low || *number > range->high))) {
    if (!range) return std::string(key) + " must be a finite number";
    return std::string(key) + " must be a number from " +
           std::to_string(static_cast<int>(range->low)) + " to " +
           std::to_string(static_cast<int>(range->high));
  }
  value = number;
  return std::nullopt;
}

// A list of one item per probe channel, at most as many as a logger has.
std::optional<std::string> ChannelListFault(const toml::array* list, std::string_view key,
                                            std::string_view example) {
  if (list == nullptr || list->empty())
    return std::string(key) + " must be a list of " + std::string(example);
  if (list->size() > kProbeChannels)
    return std::string(key) + " lists " + std::to_string(list->size()) +
           " channels, a logger has at most " + std::to_string(kProbeChannels);
  return std::nullopt;
}

// A depth from 0 to 100 m, or a pair [from, to] of them with from <= to.
std::optional<archive::Depth> DepthOfNode(const toml::node& node) {
  std::optional<double> from;
  std::optional<double> to;
  const toml::array* pair = node.as_array();
  if (pair == nullptr) {
    if (ReadNumber(node, "depths", Range{0, 100}, from)) return std::nullopt;
    return archive::Depth{*from, *from};
  }
  if (pair->size() != 2 || ReadNumber(*pair->get(0), "depths", Range{0, 100}, from) ||
      ReadNumber(*pair->get(1), "depths", Range{0, 100}, to) || *from > *to)
    return std::nullopt;
  return archive::Depth{*from, *to};
}

// A depth or a range of depths per probe channel.
std::optional<std::string> ReadDepths(const toml::node& node, std::vector<archive::Depth>& depths) {
  const toml::array* list = node.as_array();
  if (auto fault = ChannelListFault(list, "depths",
                                    "depths in metres, such as [0.05, 0.10] or [[0.1, 0.3]]"))
    return fault;
  for (const toml::node& item : *list) {
    const std::optional<archive::Depth> depth = DepthOfNode(item);
    if (!depth)
      return "depths: each depth must be a number from 0 to 100 (metres), or a range [from, to] "
             "of them with from at most to";
    depths.push_back(*depth);
  }
  return std::nullopt;
}

// A saturation per probe channel: a volume fraction above 0, at most 1.
std::optional<std::string> ReadSaturation(const toml::node& node, std::vector<double>& saturation) {
  const toml::array* list = node.as_array();
  if (auto fault = ChannelListFault(list, "saturation", "volume fractions, such as [0.45, 0.48]"))
    return fault;
  for (const toml::node& item : *list) {
    std::optional<double> value;
    if (ReadNumber(item, "saturation", Range{0, 1}, value) || *value <= 0)
      return "saturation: each must be a number above 0 and at most 1 (m³/m³)";
    saturation.push_back(*value);
  }
  return std::nullopt;
}

// A text in quotes, not empty, without a control character.
std::optional<std::string> ReadText(const toml::node& node, std::string_view key,
                                    std::string& text) {
  if (!node.is_string() || node.value<std::string>()->empty())
    return std::string(key) + " must be a text in quotes";
  if (auto fault = ControlFault(key, *node.value<std::string>())) return fault;
  text = *node.value<std::string>();
  return std::nullopt;
}

// A list of texts in quotes; `example` says what it holds.
std::optional<std::string> ReadTexts(const toml::node& node, std::string_view key,
                                     std::string_view example, std::vector<std::string>& texts) {
  const toml::array* list = node.as_array();
  if (list == nullptr || list->empty())
    return std::string(key) + " must be a list of " + std::string(example);
  for (const toml::node& item : *list) {
    if (!item.is_string()) return std::string(key) + ": each must be a text in quotes";
    if (auto fault = ControlFault(key, *item.value<std::string>())) return fault;
    texts.push_back(*item.value<std::string>());
  }
  return std::nullopt;
}

// A text per probe channel.
std::optional<std::string> ReadChannelTexts(const toml::node& node, std::string_view key,
                                            std::string_view example,
                                            std::vector<std::string>& texts) {
  if (auto fault = ChannelListFault(node.as_array(), key, example)) return fault;
  return ReadTexts(node, key, example, texts);
}

// The time of an installation: a text "2026-05-01T10:00:00Z" or a TOML
// date-time in UTC (1979-05-27T07:32:00Z). A time without its zone would
// hold a different instant on every PC, so it is refused.
std::optional<std::string> ReadSince(const toml::node& node, std::optional<std::int64_t>& since) {
  std::optional<std::string> text = node.is_string() ? node.value<std::string>() : std::nullopt;
  if (const toml::date_time* at = node.as_date_time() ? &node.as_date_time()->get() : nullptr;
      at != nullptr && at->offset && at->offset->minutes == 0) {
    text = logger::UtcText(logger::UtcSeconds({at->date.year, at->date.month, at->date.day,
                                               at->time.hour, at->time.minute, at->time.second}));
  }
  since = text ? logger::ParseUtcTime(*text) : std::nullopt;
  if (!since || !text->ends_with('Z'))
    return "since must be the installation's time in UTC with its Z, such as "
           "\"2026-05-01T10:00:00Z\"";
  return std::nullopt;
}

// An SPDX licence identifier ("CC-BY-4.0", "LicenseRef-own"), or such ids
// joined by AND, OR and WITH ("GPL-2.0-only WITH Classpath-exception-2.0").
bool IsSpdxExpression(std::string_view text) {
  const auto id = [](std::string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+';
    });
  };
  bool operand = true;  // an id is due
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, end - at);
    const bool op = word == "AND" || word == "OR" || word == "WITH";
    if (operand ? (op || !id(word)) : !op) return false;
    operand = !operand;
    at = end + 1;
  }
  return !operand;
}

// One key of the [network] table into `network`; what is wrong with it.
std::optional<std::string> ReadNetworkKey(std::string_view name, const toml::node& node,
                                          archive::NetworkInfo& network) {
  if (name == archive::kNetworkKeywords)
    return ReadTexts(node, name, "texts in quotes", network.keywords);
  const auto text =
      std::find_if(std::begin(archive::kNetworkTexts), std::end(archive::kNetworkTexts),
                   [&](const archive::NetworkText& key) { return key.key == name; });
  if (text == std::end(archive::kNetworkTexts))
    return "unknown key '" + std::string(name) +
           "' (the network takes name, title, summary, keywords, license, citation, doi, "
           "creator_name, creator_email, creator_url, institution, publisher_name, "
           "publisher_email, publisher_url, project and acknowledgement)";
  if (auto fault = ReadText(node, name, network.*(text->field))) return fault;
  if (name == "license" && !IsSpdxExpression(network.license))
    return "license '" + network.license +
           "' is not an SPDX licence identifier, such as \"CC-BY-4.0\"";
  return std::nullopt;
}

// The [network] table; its faults go to `faults`.
archive::NetworkInfo ReadNetwork(const toml::node& node, Faults& faults) {
  archive::NetworkInfo network;
  const toml::table* table = node.as_table();
  if (table == nullptr) {
    faults.At(LineOfNode(node), "write the network as one [network] table");
    return network;
  }
  for (const auto& [key, value] : *table)
    if (const auto error = ReadNetworkKey(key.str(), value, network))
      faults.At(LineOfNode(value), "network: " + *error);
  return network;
}

// A fault at a line of the station's tables.
using FaultAt = std::function<void(int line, const std::string& what)>;

// One [[station.logger]] table; its faults go to `fault`.
StationLogger ReadLogger(const toml::table& table, const FaultAt& fault) {
  StationLogger logger;
  logger.line = LineOfNode(table);
  for (const auto& [key, node] : table) {
    const std::string_view name = key.str();
    const int line = LineOfNode(node);
    std::optional<std::string> error;
    if (name == "address") {
      const auto value = node.is_integer() ? node.value<std::int64_t>() : std::nullopt;
      if (!value || *value < 0 || *value > 255) {
        error = "address must be a bus address from 0 to 255";
      } else {
        logger.address = static_cast<std::uint8_t>(*value);
      }
    } else if (name == "entry") {
      if (!node.is_string() || node.value<std::string>()->empty()) {
        error = "entry must be the logger's entry text in quotes, such as \"T12345FE\"";
      } else if (!(error = ControlFault("entry", *node.value<std::string>()))) {
        logger.entry = *node.value<std::string>();
      }
    } else if (name == "depths") {
      error = ReadDepths(node, logger.depths);
    } else if (name == "sensors") {
      error = ReadChannelTexts(node, name, "names in quotes, such as [\"TDR-1\", \"TDR-2\"]",
                               logger.sensors);
    } else if (name == "serials") {
      error = ReadChannelTexts(
          node, name, "serial numbers in quotes, such as [\"A1234\", \"A1235\"]", logger.serials);
    } else if (name == "saturation") {
      error = ReadSaturation(node, logger.saturation);
    } else if (name == "since") {
      error = ReadSince(node, logger.since);
    } else {
      error = "unknown key '" + std::string(name) +
              "' of a logger (it takes address or entry, depths, sensors, serials, saturation "
              "and since)";
    }
    if (error) fault(line, "logger at line " + std::to_string(logger.line) + ": " + *error);
  }
  if (logger.address && logger.entry)
    fault(logger.line, "a logger has an address or an entry, not both");
  // A key given but refused is told as such, not also as missing.
  if (!table.contains("address") && !table.contains("entry"))
    fault(logger.line, "a logger needs its address or its entry");
  return logger;
}

// Where the station's loggers are, and what each measures; the same logger
// twice is a fault.
void ReadLoggers(const toml::node& node, Station& station, const FaultAt& fault) {
  const toml::array* tables = node.as_array();
  if (tables == nullptr || !tables->is_array_of_tables()) {
    fault(LineOfNode(node), "write each logger as a [[station.logger]] table");
    return;
  }
  for (const toml::node& item : *tables) {
    StationLogger logger = ReadLogger(*item.as_table(), fault);
    for (const StationLogger& earlier : station.loggers) {
      if ((logger.address && logger.address == earlier.address) ||
          (logger.entry && logger.entry == earlier.entry))
        fault(logger.line, "the same logger as at line " + std::to_string(earlier.line));
    }
    station.loggers.push_back(std::move(logger));
  }
}

// The port of a [[station]] table, read first so that every other message
// can name it.
void ReadPort(const toml::table& table, std::size_t number, Station& station, Faults& faults) {
  const toml::node* port = table.get("port");
  if (port == nullptr) {
    faults.At(station.line, StationName(number, station) + " has no port");
    return;
  }
  const auto text = port->value<std::string>();
  std::optional<std::string> fault;
  if (!text || !port->is_string()) {
    fault = "port must be a text in quotes";
  } else if (const auto control = ControlFault("port", *text)) {
    // Not shown: the station is named by its number alone.
    fault = control;
  } else {
    station.port = *text;
    fault = PortFault(station.port);
  }
  if (fault) faults.At(LineOfNode(*port), StationName(number, station) + ": " + *fault);
}

// One key of a [[station]] table other than its port and its loggers into
// `station`; what is wrong with it, if anything.
std::optional<std::string> ReadStationKey(std::string_view name, const toml::node& node,
                                          Station& station) {
  if (name == "name") {
    return ReadText(node, name, station.name);
  } else if (name == "comment") {
    return ReadText(node, name, station.comment);
  } else if (name == "latitude") {
    return ReadNumber(node, name, Range{-90, 90}, station.latitude);
  } else if (name == "longitude") {
    return ReadNumber(node, name, Range{-180, 180}, station.longitude);
  } else if (name == "elevation") {
    return ReadNumber(node, name, std::nullopt, station.elevation);
  } else if (name == "utc_offset") {
    const auto text = node.value<std::string>();
    station.utc_offset_s = node.is_string() ? logger::ParseUtcOffset(*text) : std::nullopt;
    if (!station.utc_offset_s)
      return "utc_offset must be the loggers' standard time as +HH:MM, such as \"+01:00\"";
  } else if (name == "clock_max_drift") {
    const auto value = node.is_integer() ? node.value<std::int64_t>() : std::nullopt;
    if (!value || *value < 0) return "clock_max_drift must be a whole number of seconds, 0 or more";
    station.clock_max_drift = *value;
  } else if (name == "addresses") {
    return ReadAddresses(node, station.addresses);
  } else if (name == "archive") {
    if (!node.is_string()) return "archive must be a text in quotes";
    station.archive = *node.value<std::string>();
    return ArchiveFault(*station.archive);
  } else if (name == "line_delay_ms") {
    const std::optional<std::int64_t> delay =
        node.is_integer() ? node.value<std::int64_t>() : std::nullopt;
    if (!delay || *delay < 0 || *delay > kMaxLineDelayMs)
      return "line_delay_ms must be a whole number of milliseconds from 0 to " +
             std::to_string(kMaxLineDelayMs);
    station.line_delay_ms = static_cast<std::uint32_t>(*delay);
  } else {
    return "unknown key '" + std::string(name) +
           "' (a station takes port, addresses, archive, line_delay_ms, name, latitude, "
           "longitude, elevation, utc_offset, clock_max_drift, comment and [[station.logger]] "
           "tables)";
  }
  return std::nullopt;
}

// One [[station]] table; its faults go to `faults`.
Station ReadStation(const toml::table& table, std::size_t number, Faults& faults) {
  Station station;
  station.line = LineOfNode(table);
  ReadPort(table, number, station, faults);
  const auto fault_at = [&](int line, const std::string& what) {
    faults.At(line, StationName(number, station) + ": " + what);
  };
  for (const auto& [key, node] : table) {
    const std::string_view name = key.str();
    if (name == "port") continue;
    if (name == "logger") {
      ReadLoggers(node, station, fault_at);
    } else if (const auto error = ReadStationKey(name, node, station)) {
      fault_at(LineOfNode(node), *error);
    }
  }
  if (table.contains("latitude") != table.contains("longitude"))
    fault_at(station.line, table.contains("latitude") ? "latitude without longitude"
                                                      : "longitude without latitude");
  if (station.name.empty()) station.name = station.port;
  return station;
}

// A second station of a name already taken.
void CheckNamesOnce(const std::vector<Station>& stations, Faults& faults) {
  for (std::size_t i = 0; i < stations.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      // Two stations named by one port are on one line, told as such.
      const bool by_ports =
          stations[i].name == stations[i].port && stations[j].name == stations[j].port;
      if (stations[i].name.empty() || stations[i].name != stations[j].name || by_ports) continue;
      faults.At(stations[i].line, StationName(i + 1, stations[i]) + ": the name '" +
                                      stations[i].name + "' of " + StationName(j + 1, stations[j]) +
                                      " at line " + std::to_string(stations[j].line));
      break;
    }
  }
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
  archive::NetworkInfo network;
  for (const auto& [key, node] : document) {
    if (key.str() == kStationKey) continue;
    if (key.str() == kNetworkKey) {
      network = ReadNetwork(node, faults);
      continue;
    }
    faults.At(LineOfNode(node), "unknown key '" + std::string(key.str()) +
                                    "' (the file holds a [network] table and [[station]] tables)");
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
  for (Station& station : file.stations) station.network = network;
  CheckLinesOnce(file.stations, line_of, faults);
  CheckNamesOnce(file.stations, faults);
  if (!file.errors.empty()) file.stations.clear();
  return file;
}

std::vector<std::string> SinceFaults(const std::vector<Station>& stations,
                                     std::string_view file_name,
                                     std::chrono::system_clock::time_point at) {
  const std::int64_t now = std::chrono::floor<std::chrono::seconds>(at.time_since_epoch()).count();
  std::vector<std::string> errors;
  Faults faults(file_name, errors);
  for (std::size_t i = 0; i < stations.size(); ++i) {
    for (const StationLogger& logger : stations[i].loggers) {
      if (!logger.since || *logger.since <= now) continue;
      faults.At(logger.line, StationName(i + 1, stations[i]) + ": logger at line " +
                                 std::to_string(logger.line) + ": since " +
                                 logger::UtcText(*logger.since) + " is after this sync's time " +
                                 logger::UtcText(now));
    }
  }
  return errors;
}

}  // namespace stations
