#include "formats/ismn_files.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "logger/utc_time.h"

namespace formats {
namespace {

constexpr std::string_view kFill = "-9999";

std::string Number(double value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return {text, end};
}

std::string Fixed(double value, int decimals) {
  char text[64];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
  return {text, end};
}

std::string Depth(double metres) { return Fixed(metres, 6); }

void Digits(std::string& out, int value, int digits) {
  char text[8];
  for (int i = digits - 1; i >= 0; --i, value /= 10) text[i] = static_cast<char>('0' + value % 10);
  out.append(text, static_cast<std::size_t>(digits));
}

std::string Date(std::int64_t utc) {
  const port::LocalDateTime t = logger::UtcFields(utc);
  std::string text;
  Digits(text, t.year, 4);
  Digits(text, t.month, 2);
  Digits(text, t.day, 2);
  return text;
}

bool IsMoisture(const ChannelMetadata& channel, logger::DisplayMode mode) {
  return channel.quantity == 1 && mode == logger::DisplayMode::moisture;
}

bool IsSoilTemperature(const ChannelMetadata& channel) { return channel.quantity == 2; }

}  // namespace

std::vector<IsmnChannel> IsmnChannels(const ExportMetadata& metadata) {
  std::vector<IsmnChannel> channels;
  for (std::size_t l = 0; l < metadata.loggers.size(); ++l) {
    const std::vector<ChannelMetadata>& own = metadata.loggers[l].channels;
    for (std::size_t c = 0; c < own.size(); ++c) {
      const bool moisture = IsMoisture(own[c], metadata.mode);
      if (!moisture && !IsSoilTemperature(own[c])) continue;
      channels.push_back({l, c, moisture ? "sm" : "ts"});
    }
  }
  return channels;
}

std::optional<IsmnPlace> IsmnPlaceOf(const ExportMetadata& metadata, const IsmnChannel& channel,
                                     std::size_t version) {
  const LoggerVersion& held = metadata.loggers[channel.logger].versions[version];
  const ChannelPlace& place = held.places[channel.channel];
  if (!held.station.latitude || !held.station.longitude || !place.depth) return std::nullopt;
  return IsmnPlace{channel.variable,
                   *place.depth,
                   place.sensor.empty() ? "unknown" : place.sensor,
                   *held.station.latitude,
                   *held.station.longitude,
                   held.station.elevation};
}

IsmnMissing::IsmnMissing(const ExportMetadata& metadata) : metadata_(metadata) {
  for (const LoggerMetadata& logger : metadata.loggers)
    depth_.emplace_back(logger.channels.size(), false);
}

void IsmnMissing::Note(const IsmnChannel& channel, std::size_t version) {
  const LoggerVersion& held = metadata_.loggers[channel.logger].versions[version];
  latitude_ = latitude_ || !held.station.latitude;
  longitude_ = longitude_ || !held.station.longitude;
  if (!held.places[channel.channel].depth) depths_ = depth_[channel.logger][channel.channel] = true;
}

std::vector<std::string> IsmnMissing::Names() const {
  std::vector<std::string> missing;
  if (latitude_) missing.emplace_back("latitude");
  if (longitude_) missing.emplace_back("longitude");
  std::string depths;
  for (std::size_t l = 0; l < depth_.size(); ++l) {
    std::string heads;
    for (std::size_t c = 0; c < depth_[l].size(); ++c)
      if (depth_[l][c]) heads += " " + metadata_.loggers[l].channels[c].head;
    if (!heads.empty())
      depths += (depths.empty() ? "" : ", ") + metadata_.loggers[l].logger + ":" + heads;
  }
  if (!depths.empty()) missing.push_back("depths (" + depths + ")");
  return missing;
}

std::string IsmnSensor(std::string sensor) {
  // One word of the header's blank-separated fields.
  std::erase(sensor, '"');
  std::ranges::replace_if(
      sensor, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }, '-');
  return sensor;
}

std::string IsmnHeader(const std::string& network, const std::string& station,
                       const IsmnPlace& place) {
  const std::string net = SafeNamePart(network);
  return net + " " + net + " " + SafeNamePart(station) + " " + Number(place.latitude) + " " +
         Number(place.longitude) + " " +
         (place.elevation ? Number(*place.elevation) : std::string(kFill)) + " " +
         Depth(place.depth.from) + " " + Depth(place.depth.to) + " " + IsmnSensor(place.sensor) +
         "\n";
}

std::string IsmnFileName(const std::string& network, const std::string& station,
                         const IsmnPlace& place, std::size_t replicate, std::int64_t first_utc,
                         std::int64_t last_utc) {
  const std::string net = SafeNamePart(network);
  return net + "_" + net + "_" + SafeNamePart(station) + "_" + place.variable + "_" +
         Depth(place.depth.from) + "_" + Depth(place.depth.to) + "_" +
         SafeNamePart(IsmnSensor(place.sensor)) +
         "_" + (replicate > 0 ? std::to_string(replicate) + "_" : "") + Date(first_utc) + "_" +
         Date(last_utc) + ".stm";
}

void AppendIsmnLine(std::int64_t utc, const Cell& cell, const IsmnPlace& place,
                    quality::Flags flags, bool all_checked, std::string& out) {
  const port::LocalDateTime t = logger::UtcFields(utc);
  Digits(out, t.year, 4);
  out += '/';
  Digits(out, t.month, 2);
  out += '/';
  Digits(out, t.day, 2);
  out += ' ';
  Digits(out, t.hour, 2);
  out += ':';
  Digits(out, t.minute, 2);
  out += ' ';
  if (cell.kind == CellKind::error) {
    out += kFill;
    out += " M ";
    out += cell.Text();
    out += '\n';
    return;
  }
  // Moisture as a volume fraction: the file's percent with one decimal
  // divided by 100 is exact to four.
  const bool moisture = place.variable == "sm";
  const double value = moisture ? static_cast<double>(cell.value) / 100 : cell.value;
  out += Fixed(value, 4);
  out += ' ';
  const std::size_t codes = out.size();
  for (const quality::FlagRow& row : quality::kFlags) {
    if (!quality::Has(flags, row.flag) || row.hub_code.empty()) continue;
    if (out.size() > codes) out += ',';
    out += row.hub_code;
  }
  // The hub has no code of a clock set back nor of an operator's flag: U,
  // its mark of a quality not known, as where a check could not run.
  if (out.size() == codes) out += flags != 0 || !all_checked ? "U" : "G";
  out += " M\n";  // the logger gave no flag of its own
}

}  // namespace formats
