#include "serve/logger_station.h"

#include <algorithm>
#include <charconv>

#include "collect/visit_clock.h"
#include "exports/series_channels.h"
#include "logger/measurement_export.h"

namespace serve {
namespace {

// Probe channel k is that of the heads M k, E k, T k and S k.
bool IsProbeQuantity(int quantity) { return quantity >= 1 && quantity <= 3; }

// The shortest text that reads back as `metres`: "0.05", "0.1".
std::string DepthText(double metres) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, metres).ptr;
  return std::string(text, end) + " m";
}

}  // namespace

LoggerStation StationOfLogger(const archive::Archive& archive, std::string_view logger,
                              std::chrono::system_clock::time_point now) {
  LoggerStation facts;
  facts.offset = logger::PcStandardOffset(now);
  const std::vector<archive::LoggerSummary> summaries = archive.Summaries();
  const auto summary =
      std::find_if(summaries.begin(), summaries.end(),
                   [&](const archive::LoggerSummary& one) { return one.logger == logger; });
  if (summary == summaries.end()) return facts;
  facts.offset = summary->utc_offset_s.value_or(facts.offset);
  facts.station = summary->station;
  if (!facts.station) return facts;
  const std::vector<archive::StationVersion> versions = archive.StationHistory(*facts.station);
  if (versions.empty()) return facts;
  for (const archive::LoggerChannels& channels : versions.back().station.loggers) {
    if (channels.logger != logger) continue;
    facts.depths = channels.depths;
    facts.sensors = channels.sensors;
  }
  return facts;
}

std::map<std::string, std::string> LineNames(const std::vector<archive::SeriesInfo>& series,
                                             const LoggerStation& station) {
  std::map<std::string, std::string> names;
  for (const archive::SeriesInfo& one : series) {
    for (const exports::Channel& channel : exports::Channels(one.masks)) {
      const std::string head = exports::ChannelHead(channel, logger::DisplayMode::moisture);
      const auto k = static_cast<std::size_t>(channel.number - 1);
      std::vector<std::string> known;
      if (IsProbeQuantity(channel.quantity) && k < station.depths.size() && station.depths[k])
        known.push_back(DepthText(*station.depths[k]));
      if (IsProbeQuantity(channel.quantity) && k < station.sensors.size() &&
          !station.sensors[k].empty())
        known.push_back(station.sensors[k]);
      std::string facts;
      for (const std::string& fact : known) facts += (facts.empty() ? "" : ", ") + fact;
      names[head] = facts.empty() ? head : head + " (" + facts + ")";
    }
  }
  return names;
}

}  // namespace serve
