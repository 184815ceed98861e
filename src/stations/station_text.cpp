#include "stations/station_text.h"

#include <toml++/toml.h>

#include <sstream>

#include "logger/utc_time.h"

namespace stations {
namespace {

template <typename Item>
toml::array ArrayOf(const std::vector<Item>& items) {
  toml::array array;
  for (const Item& item : items) array.push_back(item);
  return array;
}

// A single depth as a number, a range as [from, to].
toml::array DepthsOf(const std::vector<archive::Depth>& depths) {
  toml::array array;
  for (const archive::Depth& depth : depths) {
    if (depth.from == depth.to)
      array.push_back(depth.from);
    else
      array.push_back(toml::array{depth.from, depth.to});
  }
  return array;
}

toml::table LoggerTable(const StationLogger& logger) {
  toml::table table;
  if (logger.entry) table.insert("entry", *logger.entry);
  if (logger.address) table.insert("address", static_cast<std::int64_t>(*logger.address));
  if (!logger.depths.empty()) table.insert("depths", DepthsOf(logger.depths));
  if (!logger.sensors.empty()) table.insert("sensors", ArrayOf(logger.sensors));
  if (!logger.serials.empty()) table.insert("serials", ArrayOf(logger.serials));
  if (!logger.saturation.empty()) table.insert("saturation", ArrayOf(logger.saturation));
  if (logger.since) table.insert("since", logger::UtcText(*logger.since));
  return table;
}

// The keys of the network that are given.
toml::table NetworkTable(const archive::NetworkInfo& network) {
  toml::table table;
  for (const archive::NetworkText& text : archive::kNetworkTexts)
    if (!(network.*text.field).empty()) table.insert(text.key, network.*text.field);
  if (!network.keywords.empty()) table.insert(archive::kNetworkKeywords, ArrayOf(network.keywords));
  return table;
}

toml::table StationTable(const Station& station) {
  toml::table table;
  // Without a name of its own a station goes by its port.
  if (station.name != station.port) table.insert("name", station.name);
  table.insert("port", station.port);
  if (!station.addresses.empty()) {
    toml::array addresses;
    for (const std::uint8_t address : station.addresses)
      addresses.push_back(static_cast<std::int64_t>(address));
    table.insert("addresses", std::move(addresses));
  }
  if (station.archive) table.insert("archive", *station.archive);
  if (station.line_delay_ms != 0)
    table.insert("line_delay_ms", static_cast<std::int64_t>(station.line_delay_ms));
  if (station.latitude) table.insert("latitude", *station.latitude);
  if (station.longitude) table.insert("longitude", *station.longitude);
  if (station.elevation) table.insert("elevation", *station.elevation);
  if (station.utc_offset_s)
    table.insert("utc_offset", logger::UtcOffsetText(*station.utc_offset_s));
  if (station.clock_max_drift != 0) table.insert("clock_max_drift", station.clock_max_drift);
  if (!station.comment.empty()) table.insert("comment", station.comment);
  if (!station.loggers.empty()) {
    toml::array loggers;
    for (const StationLogger& logger : station.loggers) loggers.push_back(LoggerTable(logger));
    table.insert("logger", std::move(loggers));
  }
  return table;
}

}  // namespace

std::string StationFileText(const std::vector<Station>& stations) {
  toml::array tables;
  for (const Station& station : stations) tables.push_back(StationTable(station));
  toml::table file;
  // The file has one network: that of its stations, which share it.
  if (!stations.empty() && stations.front().network != archive::NetworkInfo{})
    file.insert("network", NetworkTable(stations.front().network));
  file.insert("station", std::move(tables));
  std::ostringstream text;
  text << toml::toml_formatter(file) << '\n';
  return text.str();
}

}  // namespace stations
