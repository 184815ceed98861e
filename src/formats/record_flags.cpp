#include "formats/record_flags.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <utility>

#include "quality/series_checks.h"

namespace formats {
namespace {

// A cell of the columns: its value, an error code, or no cell at all.
constexpr float kAbsent = std::numeric_limits<float>::infinity();

// A logger's records of the first pass, a row each, in the stream's order.
struct Columns {
  std::size_t width = 0;  // the logger's channels
  std::vector<std::int64_t> utc;
  std::vector<std::uint32_t> version;
  std::vector<std::uint64_t> flash;  // the series in the high bits, the place below
  std::vector<float> values;  // width a row: the value, NaN an error code, kAbsent
};

constexpr int kPlaceBits = 40;  // a series holds fewer records by far

Columns Read(std::size_t logger, std::size_t width, RecordStream& records) {
  Columns columns;
  columns.width = width;
  while (const StreamRecord* record = records.Next()) {
    if (record->logger != logger) continue;
    columns.utc.push_back(record->utc);
    columns.version.push_back(static_cast<std::uint32_t>(record->version));
    columns.flash.push_back(static_cast<std::uint64_t>(record->series) << kPlaceBits |
                            record->place);
    for (std::size_t c = 0; c < width; ++c) {
      const CellKind kind = c < record->cells.size() ? record->cells[c].kind : CellKind::absent;
      columns.values.push_back(kind == CellKind::value   ? record->cells[c].value
                               : kind == CellKind::error ? std::nanf("")
                                                         : kAbsent);
    }
  }
  return columns;
}


// Where a channel's values of a version were measured, as the checks
// compare it: a probe across a range by its middle.
struct Place {
  std::optional<double> depth;
  std::optional<double> saturation;
  auto operator<=>(const Place&) const = default;
};

Place PlaceOf(const ChannelPlace& place, quality::Quantity quantity) {
  if (quantity == quality::Quantity::other) return {};
  Place of;
  of.depth = CheckedDepth(place.depth);
  if (quantity == quality::Quantity::moisture) of.saturation = place.saturation;
  return of;
}

// A series the checks take: one channel's values at one place.
struct Part {
  std::size_t channel;
  Place place;
  quality::Quantity quantity;
};

}  // namespace

quality::Quantity CheckedQuantity(int quantity, logger::DisplayMode mode) {
  if (quantity == 1 && mode == logger::DisplayMode::moisture) return quality::Quantity::moisture;
  if (quantity == 2) return quality::Quantity::temperature;
  return quality::Quantity::other;
}

std::optional<double> CheckedDepth(const std::optional<archive::Depth>& depth) {
  if (!depth) return std::nullopt;
  return (depth->from + depth->to) / 2;
}

std::vector<quality::ManualSpan> ManualSpans(const std::vector<archive::OperatorFlag>& flags) {
  std::vector<quality::ManualSpan> spans;
  for (const archive::OperatorFlag& flag : flags)
    spans.push_back({flag.channels, flag.from_utc, flag.to_utc});
  return spans;
}

LoggerFlags CheckLogger(const ExportMetadata& metadata, std::size_t logger, RecordStream& records,
                        std::span<const quality::ManualSpan> manual) {
  const LoggerMetadata& of = metadata.loggers[logger];
  const std::size_t width = of.channels.size();
  const Columns columns = Read(logger, width, records);
  const std::size_t rows = columns.utc.size();
  // The checks take a logger's values in flash order.
  std::vector<std::uint32_t> order(rows);
  std::iota(order.begin(), order.end(), 0u);
  if (!std::is_sorted(columns.flash.begin(), columns.flash.end()))
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return columns.flash[a] < columns.flash[b];
    });
  // The parts: each channel at each place its versions give it.
  std::vector<Part> parts;
  std::vector<std::vector<std::size_t>> part_of(width);  // per channel, per version
  for (std::size_t c = 0; c < width; ++c) {
    const quality::Quantity quantity = CheckedQuantity(of.channels[c].quantity, metadata.mode);
    for (const LoggerVersion& version : of.versions) {
      const Place place = PlaceOf(version.places[c], quantity);
      const auto at = std::find_if(parts.begin(), parts.end(), [&](const Part& part) {
        return part.channel == c && part.place == place;
      });
      part_of[c].push_back(static_cast<std::size_t>(at - parts.begin()));
      if (at == parts.end()) parts.push_back({c, place, quantity});
    }
  }
  // Checked together: the parts of moisture and soil temperature at one
  // depth; every other part alone. One group's series at a time.
  std::map<double, std::vector<std::size_t>> at_depth;
  std::vector<std::vector<std::size_t>> groups;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    if (parts[p].quantity != quality::Quantity::other && parts[p].place.depth)
      at_depth[*parts[p].place.depth].push_back(p);
    else
      groups.push_back({p});
  }
  for (auto& [depth, group] : at_depth) groups.push_back(std::move(group));

  LoggerFlags flags;
  flags.checked.assign(width, std::vector<quality::Flags>(of.versions.size(), 0));
  // A group's series at a time, in room that the next group takes again:
  // a logger's column is megabytes, and fresh memory costs its pages.
  std::vector<quality::ChannelSeries> series;
  std::vector<std::vector<std::uint32_t>> rows_of;  // per series: each sample's row
  for (const std::vector<std::size_t>& group : groups) {
    if (series.size() < group.size()) {
      series.resize(group.size());
      rows_of.resize(group.size());
    }
    for (std::size_t s = 0; s < group.size(); ++s) {
      const std::size_t p = group[s];
      const Part& part = parts[p];
      quality::ChannelSeries& one = series[s];
      one.quantity = part.quantity;
      one.head = of.channels[part.channel].head;
      one.depth = part.place.depth;
      one.saturation = part.place.saturation;
      one.samples.clear();
      std::vector<std::uint32_t>& own = rows_of[s];
      own.clear();
      one.samples.reserve(rows);
      own.reserve(rows);
      for (const std::uint32_t row : order) {
        const float value = columns.values[row * width + part.channel];
        if (value == kAbsent || part_of[part.channel][columns.version[row]] != p) continue;
        one.samples.push_back({columns.utc[row] * 1000,
                               std::isnan(value) ? std::nullopt : std::optional<double>(value)});
        own.push_back(row);
      }
    }
    const std::vector<quality::ChannelFlags> checked = quality::CheckChannels(
        std::span<const quality::ChannelSeries>(series.data(), group.size()), manual);
    for (std::size_t s = 0; s < group.size(); ++s) {
      const std::size_t channel = parts[group[s]].channel;
      for (std::size_t v = 0; v < of.versions.size(); ++v)
        if (part_of[channel][v] == group[s]) flags.checked[channel][v] = checked[s].checked;
      for (std::size_t i = 0; i < rows_of[s].size(); ++i)
        if (checked[s].flags[i] != 0)
          flags.cells.push_back({rows_of[s][i], static_cast<std::uint16_t>(channel),
                                 static_cast<std::uint16_t>(checked[s].flags[i])});
    }
  }
  std::sort(flags.cells.begin(), flags.cells.end(), [](const FlaggedCell& a, const FlaggedCell& b) {
    return a.record != b.record ? a.record < b.record : a.channel < b.channel;
  });
  return flags;
}

RecordFlags::RecordFlags(const ExportFlags* flags, std::size_t loggers)
    : flags_(flags), next_record_(loggers, 0), next_cell_(loggers, 0) {}

std::span<const quality::Flags> RecordFlags::Take(const StreamRecord& record) {
  taken_.assign(record.cells.size(), 0);
  const std::uint32_t row = next_record_[record.logger]++;
  if (flags_ == nullptr || record.logger >= flags_->size()) return taken_;
  const std::vector<FlaggedCell>& cells = (*flags_)[record.logger].cells;
  std::size_t& at = next_cell_[record.logger];
  for (; at < cells.size() && cells[at].record <= row; ++at)
    if (cells[at].record == row && cells[at].channel < taken_.size())
      taken_[cells[at].channel] = cells[at].flags;
  return taken_;
}

quality::Flags RecordFlags::Checked(const StreamRecord& record, std::size_t channel) const {
  if (flags_ == nullptr || record.logger >= flags_->size()) return 0;
  const std::vector<std::vector<quality::Flags>>& checked = (*flags_)[record.logger].checked;
  if (channel >= checked.size() || record.version >= checked[channel].size()) return 0;
  return checked[channel][record.version];
}

}  // namespace formats
