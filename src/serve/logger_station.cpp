#include "serve/logger_station.h"

#include <algorithm>
#include <charconv>

#include "collect/visit_clock.h"

namespace serve {
namespace {

// The place of a version that gave the channel none, named where another
// version of the span gave it one.
constexpr const char* kUnknown = "unknown";

// The shortest text that reads back as `metres`: "0.05", "0.1".
std::string MetresText(double metres) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, metres).ptr;
  return std::string(text, end);
}

// "0.05 m", a range "0.1-0.3 m".
std::string DepthText(const archive::Depth& depth) {
  if (depth.from == depth.to) return MetresText(depth.from) + " m";
  return MetresText(depth.from) + "-" + MetresText(depth.to) + " m";
}

// "0.05 m, TDR-1", "0.1 m", "" where neither is known.
std::string PlaceText(const formats::ChannelPlace& place) {
  std::string text = place.depth ? DepthText(*place.depth) : "";
  if (!place.sensor.empty()) text += (text.empty() ? "" : ", ") + place.sensor;
  return text;
}

// When a version began: its UTC day, with the hour and minute unless it
// began at midnight ("2006-05-02", "2006-05-02 10:30 UTC").
std::string SinceText(std::int64_t utc) {
  const std::string text = logger::UtcText(utc);  // 2006-05-02T10:30:00Z
  if (utc % 86400 == 0) return text.substr(0, 10);
  return text.substr(0, 10) + " " + text.substr(11, 5) + " UTC";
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
  if (facts.station)
    facts.versions = formats::StationKeysOf(archive.StationHistory(*facts.station), logger);
  return facts;
}

formats::RecordTimes RecordTimesOf(const archive::Archive& archive, std::string_view logger,
                                   const LoggerStation& station) {
  return {formats::VisitOffsetsOf(archive, logger), station.offset,
          formats::StartTimes(station.versions)};
}

std::vector<std::string> LineNames(const std::vector<formats::ChannelMetadata>& channels,
                                   const LoggerStation& station, const formats::RecordTimes& times,
                                   std::int64_t first, std::int64_t last) {
  std::vector<std::string> names;
  for (const formats::ChannelMetadata& channel : channels) {
    // The place of the first version, then of each that moved the channel.
    std::string facts;
    std::optional<formats::ChannelPlace> before;
    const std::size_t end = station.versions.empty() ? 0 : times.VersionAt(last) + 1;
    for (std::size_t v = times.VersionAt(first); v < end; ++v) {
      const formats::ChannelPlace place =
          formats::PlaceOf(channel.quantity, channel.number, station.versions[v]);
      if (before == place) continue;
      const std::string text = PlaceText(place);
      facts += (before ? "; from " + SinceText(station.versions[v].start) + " " : "") +
               (text.empty() ? kUnknown : text);
      before = place;
    }
    names.push_back(facts.empty() || facts == kUnknown ? channel.head
                                                       : channel.head + " (" + facts + ")");
  }
  return names;
}

}  // namespace serve
