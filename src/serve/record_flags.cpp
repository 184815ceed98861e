#include "serve/record_flags.h"

#include <algorithm>
#include <iterator>

#include "formats/record_flags.h"
#include "quality/series_checks.h"

namespace serve {
namespace {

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
    const formats::ChannelPlace place = formats::PlaceOf(channel.quantity, channel.number, version);
    places.push_back({formats::CheckedDepth(place.depth), place.saturation});
  }
  return places;
}

// Records `first` to `first + count - 1` of own channel `own` of a series.
struct Run {
  std::size_t series;
  std::size_t own;
  std::size_t first;
  std::size_t count;
};

// A channel's values of one place, checked as one series.
struct Piece {
  quality::ChannelSeries channel;
  std::vector<Run> runs;
};

// The pieces of union channel `column`: its values in every series that
// records it, in their order, cut where its place changes.
std::vector<Piece> PiecesOf(std::size_t column, const formats::ChannelMetadata& channel,
                            const std::vector<CheckedSeries>& series, const LoggerStation& station,
                            const formats::RecordTimes& times) {
  const std::vector<CheckedPlace> places = PlacesOf(channel, station);
  // Where every version puts the channel alike, no record's version is
  // sought: its series are one piece.
  const bool moves =
      std::adjacent_find(places.begin(), places.end(), std::not_equal_to<>()) != places.end();
  const auto place_at = [&](std::int64_t time) {
    if (places.empty()) return CheckedPlace{};
    return places[moves ? times.VersionAt(time) : 0];
  };
  const auto start = [&](const CheckedPlace& place) {
    return Piece{{.quantity = formats::CheckedQuantity(channel.quantity, logger::DisplayMode::moisture),
                  .head = channel.head,
                  .depth = place.depth,
                  .saturation = place.saturation},
                 {}};
  };
  std::vector<Piece> pieces;
  for (std::size_t s = 0; s < series.size(); ++s) {
    const CheckedSeries& one = series[s];
    const auto found = std::find(one.columns.begin(), one.columns.end(), column);
    if (found == one.columns.end()) continue;
    const auto own = static_cast<std::size_t>(found - one.columns.begin());
    if (!moves) {
      if (pieces.empty()) pieces.push_back(start(place_at(0)));
      pieces.back().runs.push_back({s, own, 0, one.times.size()});
      continue;
    }
    for (std::size_t row = 0; row < one.times.size(); ++row) {
      const CheckedPlace place = place_at(one.times[row]);
      const quality::ChannelSeries* last = pieces.empty() ? nullptr : &pieces.back().channel;
      if (last == nullptr || last->depth != place.depth || last->saturation != place.saturation)
        pieces.push_back(start(place));
      std::vector<Run>& runs = pieces.back().runs;
      if (runs.empty() || runs.back().series != s) runs.push_back({s, own, row, 0});
      ++runs.back().count;
    }
  }
  return pieces;
}

bool Whole(const Run& run, const std::vector<CheckedSeries>& series) {
  return run.first == 0 && run.count == series[run.series].times.size();
}

// The piece's samples: moved where it is one series' whole channel (the
// usual case), else copied.
void FillSamples(Piece& piece, std::vector<CheckedSeries>& series) {
  std::vector<quality::Sample>& samples = piece.channel.samples;
  if (piece.runs.size() == 1 && Whole(piece.runs.front(), series)) {
    samples = std::move(series[piece.runs.front().series].samples[piece.runs.front().own]);
    return;
  }
  for (const Run& run : piece.runs) {
    const auto begin =
        series[run.series].samples[run.own].begin() + static_cast<std::ptrdiff_t>(run.first);
    samples.insert(samples.end(), begin, begin + static_cast<std::ptrdiff_t>(run.count));
  }
}

// The piece's flags to the rows they came from, and its samples back
// where they were moved.
void PutFlags(const Piece& piece, quality::ChannelSeries& checked,
              std::vector<quality::Flags> flags, std::vector<CheckedSeries>& series,
              std::vector<SeriesFlags>& out) {
  if (piece.runs.size() == 1 && Whole(piece.runs.front(), series)) {
    const Run& run = piece.runs.front();
    out[run.series][run.own] = std::move(flags);
    series[run.series].samples[run.own] = std::move(checked.samples);
    return;
  }
  auto from = flags.begin();
  for (const Run& run : piece.runs) {
    std::vector<quality::Flags>& rows = out[run.series][run.own];
    rows.resize(series[run.series].times.size());
    std::copy_n(from, run.count, rows.begin() + static_cast<std::ptrdiff_t>(run.first));
    from += static_cast<std::ptrdiff_t>(run.count);
  }
}


}  // namespace

std::vector<SeriesFlags> FlagRecords(std::vector<CheckedSeries>& series,
                                     const std::vector<formats::ChannelMetadata>& channels,
                                     const LoggerStation& station,
                                     const formats::RecordTimes& times,
                                     const std::vector<archive::OperatorFlag>& flags) {
  std::vector<Piece> pieces;
  for (std::size_t column = 0; column < channels.size(); ++column) {
    std::vector<Piece> of_channel = PiecesOf(column, channels[column], series, station, times);
    pieces.insert(pieces.end(), std::make_move_iterator(of_channel.begin()),
                  std::make_move_iterator(of_channel.end()));
  }
  std::vector<quality::ChannelSeries> checked;
  checked.reserve(pieces.size());
  for (Piece& piece : pieces) {
    FillSamples(piece, series);
    checked.push_back(std::move(piece.channel));
  }
  std::vector<quality::ChannelFlags> found = quality::CheckChannels(checked, formats::ManualSpans(flags));
  std::vector<SeriesFlags> out;
  for (const CheckedSeries& one : series) out.emplace_back(one.columns.size());
  for (std::size_t p = 0; p < pieces.size(); ++p)
    PutFlags(pieces[p], checked[p], std::move(found[p].flags), series, out);
  return out;
}

}  // namespace serve
