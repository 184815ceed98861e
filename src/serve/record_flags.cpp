#include "serve/record_flags.h"

#include "quality/series_checks.h"

namespace serve {
namespace {

// The page shows moisture mode: quantity 1 is the moisture, 2 the soil
// temperature.
quality::Quantity QuantityOf(int quantity) {
  if (quantity == 1) return quality::Quantity::moisture;
  if (quantity == 2) return quality::Quantity::temperature;
  return quality::Quantity::other;
}

// A depth as the checks compare it: the middle of its range.
std::optional<double> MiddleOf(const std::optional<archive::Depth>& depth) {
  if (!depth) return std::nullopt;
  return (depth->from + depth->to) / 2;
}

// Where a piece's sample came from and its flags go: a series and the
// place in its rows.
struct Source {
  std::size_t series;
  std::size_t slot;
};

// The pieces of every channel, with where each sample came from.
struct Pieces {
  std::vector<quality::ChannelSeries> channels;
  std::vector<std::vector<Source>> sources;
};

// The version of each record of a series; none of a logger of no station.
std::vector<std::size_t> VersionsOf(const CheckedSeries& series, const LoggerStation& station,
                                    const formats::RecordTimes& times) {
  std::vector<std::size_t> versions;
  if (station.versions.empty()) return versions;
  versions.reserve(series.times.size());
  for (const std::int64_t time : series.times) versions.push_back(times.VersionAt(time));
  return versions;
}

// What the checks take of a channel's place in a version.
struct CheckedPlace {
  std::optional<double> depth;
  std::optional<double> saturation;
  bool operator==(const CheckedPlace&) const = default;
};

std::vector<CheckedPlace> PlacesOf(const formats::ChannelMetadata& channel,
                                   const LoggerStation& station) {
  std::vector<CheckedPlace> places;
  for (const formats::StationKeys& version : station.versions) {
    const formats::ChannelPlace place =
        formats::PlaceOf(channel.quantity, channel.number, version);
    places.push_back({MiddleOf(place.depth), place.saturation});
  }
  return places;
}

// Channel `column` of the union over every series that records it, in
// their order, cut where its place changes.
void AddPieces(std::size_t column, const formats::ChannelMetadata& channel,
               const std::vector<CheckedSeries>& series,
               const std::vector<std::vector<std::size_t>>& versions,
               const LoggerStation& station, Pieces& pieces) {
  const std::vector<CheckedPlace> places = PlacesOf(channel, station);
  std::optional<CheckedPlace> at;  // the place of the piece being filled
  for (std::size_t s = 0; s < series.size(); ++s) {
    const CheckedSeries& one = series[s];
    std::size_t own = 0;
    while (own < one.columns.size() && one.columns[own] != column) ++own;
    if (own == one.columns.size()) continue;
    const std::size_t width = one.columns.size();
    for (std::size_t row = 0; row < one.times.size(); ++row) {
      const CheckedPlace place = versions[s].empty() ? CheckedPlace{} : places[versions[s][row]];
      if (at != place) {
        at = place;
        pieces.channels.push_back({.quantity = QuantityOf(channel.quantity),
                                   .head = channel.head,
                                   .depth = place.depth,
                                   .saturation = place.saturation});
        pieces.sources.emplace_back();
      }
      const std::size_t slot = row * width + own;
      pieces.channels.back().samples.push_back({one.times[row] * 1000, one.values[slot]});
      pieces.sources.back().push_back({s, slot});
    }
  }
}

std::vector<quality::ManualSpan> ManualSpans(const std::vector<archive::OperatorFlag>& flags) {
  std::vector<quality::ManualSpan> spans;
  for (const archive::OperatorFlag& flag : flags)
    spans.push_back({flag.channels, flag.from_utc, flag.to_utc});
  return spans;
}

}  // namespace

std::vector<std::vector<quality::Flags>> FlagRecords(
    const std::vector<CheckedSeries>& series,
    const std::vector<formats::ChannelMetadata>& channels, const LoggerStation& station,
    const formats::RecordTimes& times, const std::vector<archive::OperatorFlag>& flags) {
  std::vector<std::vector<std::size_t>> versions;
  for (const CheckedSeries& one : series) versions.push_back(VersionsOf(one, station, times));
  Pieces pieces;
  for (std::size_t column = 0; column < channels.size(); ++column)
    AddPieces(column, channels[column], series, versions, station, pieces);

  const std::vector<quality::ChannelFlags> checked =
      quality::CheckChannels(pieces.channels, ManualSpans(flags));
  std::vector<std::vector<quality::Flags>> out;
  for (const CheckedSeries& one : series) out.emplace_back(one.values.size(), 0);
  for (std::size_t p = 0; p < checked.size(); ++p)
    for (std::size_t i = 0; i < pieces.sources[p].size(); ++i)
      out[pieces.sources[p][i].series][pieces.sources[p][i].slot] = checked[p].flags[i];
  return out;
}

}  // namespace serve
