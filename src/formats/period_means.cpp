#include "formats/period_means.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace formats {
namespace {

// The cell's value as the measurement file writes it: its text, not the
// float it was stored in.
double ValueOf(const Cell& cell) {
  double value = 0;
  const std::string_view text = cell.Text();
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

std::string MeanText(double mean) {
  char text[64];
  const char* end = std::to_chars(text, text + sizeof text, mean, std::chars_format::fixed, 6).ptr;
  while (end[-1] == '0') --end;
  if (end[-1] == '.') --end;
  std::string shown(text, static_cast<std::size_t>(end - text));
  // A sum's rounding left below zero is no negative mean.
  return shown == "-0" ? "0" : shown;
}

std::optional<MeanPeriod> MeanPeriodOf(std::string_view text) {
  if (text == "hour") return MeanPeriod::hour;
  if (text == "day") return MeanPeriod::day;
  return std::nullopt;
}

std::int64_t PeriodSeconds(MeanPeriod period) { return period == MeanPeriod::hour ? 3600 : 86400; }

std::int64_t PeriodStart(std::int64_t utc, MeanPeriod period) {
  const std::int64_t length = PeriodSeconds(period);
  const std::int64_t rest = utc % length;
  return utc - (rest < 0 ? rest + length : rest);  // before 1970 too
}

PeriodMeans::PeriodMeans(const ExportMetadata& metadata, MeanPeriod period)
    : period_(period), open_(metadata.loggers.size()) {
  for (std::size_t l = 0; l < open_.size(); ++l) {
    open_[l].sums.resize(metadata.loggers[l].channels.size());
    open_[l].counts.resize(metadata.loggers[l].channels.size());
  }
}

void PeriodMeans::CompleteBefore(std::int64_t start) {
  // The earliest open start first, so that periods come out in order.
  for (;;) {
    Open* earliest = nullptr;
    std::size_t logger = 0;
    for (std::size_t l = 0; l < open_.size(); ++l)
      if (open_[l].open && open_[l].start < start &&
          (earliest == nullptr || open_[l].start < earliest->start)) {
        earliest = &open_[l];
        logger = l;
      }
    if (earliest == nullptr) return;
    PeriodMean& mean = complete_.emplace_back();
    mean.logger = logger;
    mean.start = earliest->start;
    mean.end = earliest->start + PeriodSeconds(period_);
    mean.version = earliest->version;
    mean.counts = earliest->counts;
    for (std::size_t c = 0; c < earliest->sums.size(); ++c)
      mean.means.push_back(earliest->counts[c] == 0 ? std::nan("")
                                                    : earliest->sums[c] / earliest->counts[c]);
    earliest->open = false;
    std::fill(earliest->sums.begin(), earliest->sums.end(), 0.0);
    std::fill(earliest->counts.begin(), earliest->counts.end(), 0u);
  }
}

void PeriodMeans::Add(const StreamRecord& record, std::span<const quality::Flags> flags) {
  Open& open = open_[record.logger];
  const std::int64_t start = PeriodStart(record.utc, period_);
  // Before its logger's period: a set-back clock's record, flagged, whose
  // values count nowhere.
  if (open.open && start < open.start) return;
  // The records of every logger come in time order but for those: a
  // record of a later period completes every logger's earlier ones.
  CompleteBefore(start);
  if (!open.open) {
    open.open = true;
    open.start = start;
    open.version = record.version;
  }
  for (std::size_t c = 0; c < record.cells.size(); ++c) {
    if (record.cells[c].kind != CellKind::value || flags[c] != 0) continue;
    open.sums[c] += ValueOf(record.cells[c]);
    ++open.counts[c];
  }
}

void PeriodMeans::Finish() { CompleteBefore(std::numeric_limits<std::int64_t>::max()); }

std::optional<PeriodMean> PeriodMeans::Next() {
  if (complete_.empty()) return std::nullopt;
  PeriodMean next = std::move(complete_.front());
  complete_.pop_front();
  return next;
}

const PeriodMean* MeanStream::Next() {
  for (;;) {
    if ((current_ = means_.Next())) return &*current_;
    if (ended_) return nullptr;
    const StreamRecord* record = records_.Next();
    if (record == nullptr) {
      means_.Finish();
      ended_ = true;
      continue;
    }
    ++records_read_;
    means_.Add(*record, flags_.Take(*record));
  }
}

}  // namespace formats
