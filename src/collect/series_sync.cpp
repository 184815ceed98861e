#include "collect/series_sync.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "collect/block_commits.h"
#include "collect/position_check.h"
#include "collect/walked_records.h"
#include "logger/flash_readout.h"

namespace collect {
namespace {

using logger::ReadoutStatus;
using logger::TBlockAddress;

// Why a readout was stopped from its hooks.
enum class Stop {
  none,
  cancel,        // the caller's cancel check
  placed,        // the series is in the archive: read on from its position
  continuation,  // it may go on a stored series whose first sectors are gone
  check_failed,  // the position's block does not hold what the archive has
  empty,         // the first sector holds no record
};

// Stored series of the logger that the listed one may continue: the same
// channels, begun earlier, with records up to a time the logger still
// holds and a position within the listed series' sectors. Newest first.
struct Candidate {
  archive::SeriesId id;
  archive::Position position;
};

class SeriesSyncRun {
 public:
  SeriesSyncRun(devlink::TDeviceLink& link, archive::Archive& archive, const SeriesTask& task,
                unsigned retries, const SyncHooks& hooks)
      : link_(link),
        archive_(archive),
        task_(task),
        retries_(retries),
        hooks_(hooks),
        sectors_(SectorCount(task.listed)) {
    result_.logger = task.logger;
    result_.first_sector = task.listed.FirstSector;
    expected_ = task.listed.BlockCount + 1;
  }

  SeriesSync Run() {
    try {
      while (Attempt()) {
      }
      commits_.Drain();
      Describe();
    } catch (const archive::ArchiveError& error) {
      result_.error = SyncError::archive_failed;
      result_.detail = error.what();
    }
    result_.records_new = commits_.Added();
    return result_;
  }

 private:
  struct Pass {
    logger::TReadoutResult readout;
    Stop stop = Stop::none;
    bool checked = false;  // the position's block matched the archive
  };

  // One go at the series; true when a block failed and is to be asked again.
  bool Attempt() {
    if (!series_) {
      const Pass first = Read({task_.listed.FirstSector, 0}, nullptr);
      if (first.stop == Stop::continuation) return Continue();
      if (first.stop != Stop::placed) return Conclude(first);
    }
    if (!position_) return Conclude(Read({task_.listed.FirstSector, 0}, nullptr));
    const Pass resumed = ReadFrom(*position_);
    if (resumed.stop == Stop::check_failed) {
      result_.error = SyncError::archive_mismatch;
      return false;
    }
    return Conclude(resumed);
  }

  // The listed series is not in the archive under its own name; the first
  // candidate whose position checks is it, else it is a new series.
  bool Continue() {
    for (const Candidate& candidate : candidates_) {
      series_ = candidate.id;
      position_ = candidate.position;
      const Pass resumed = ReadFrom(candidate.position);
      if (resumed.stop == Stop::check_failed) continue;
      // Cut off before its check: the next go asks again which series it is.
      if (!resumed.checked) {
        series_.reset();
        position_.reset();
      }
      return Conclude(resumed);
    }
    series_ = archive_.AddSeries(key_, masks_);
    position_.reset();
    return Conclude(Read({task_.listed.FirstSector, 0}, nullptr));
  }

  // From a stored position, its block checked first.
  Pass ReadFrom(const archive::Position& position) {
    const std::size_t offset = SectorOffset(position.sector);
    if (offset >= sectors_) return {{}, Stop::check_failed};
    const std::size_t done_before = offset * logger::kBlocksPerSector + position.block;
    expected_ = result_.blocks_read + 2 +
                (task_.listed.BlockCount > done_before ? task_.listed.BlockCount - done_before : 0);
    const archive::SeriesId series = *series_;
    PositionCheck check(
        position, [this, series](std::uint64_t place) { return archive_.RecordAt(series, place); });
    Pass pass = Read({position.sector, position.block}, &check);
    pass.checked = check.Verdict() == PositionCheck::State::passed;
    return pass;
  }

  // One readout from `start` over the rest of the series' sectors; what it
  // walks is stored block by block once the series is placed.
  Pass Read(TBlockAddress start, PositionCheck* check) {
    // What the pass asks of the archive comes after every earlier commit.
    commits_.Drain();
    WalkedRecords records(start);
    Pass pass;
    logger::TReadoutHooks hooks;
    hooks.block = [&](TBlockAddress at) {
      records.BlockRequested(at);
      ++result_.blocks_read;
      if (hooks_.progress)
        hooks_.progress(
            {task_.logger, result_.blocks_read, std::max(expected_, result_.blocks_read)});
    };
    hooks.cancel = [&] {
      pass.stop = Between(records, check);
      return pass.stop != Stop::none;
    };
    const logger::TReadoutRequest request{start.Sector, start.Block,
                                          sectors_ - SectorOffset(start.Sector)};
    pass.readout = logger::ReadFlash(link_, request, records, hooks);
    if (pass.stop == Stop::none) pass.stop = AtEnd(records, check, pass.readout.Status);
    return pass;
  }

  // Between two block requests: the series placed, the blocks walked so
  // far stored; whether to stop.
  Stop Between(WalkedRecords& records, PositionCheck* check) {
    if (!series_) {
      const Stop placed = Place(records);
      if (placed != Stop::none) return placed;
    }
    Store(records, check);
    if (check && check->Verdict() == PositionCheck::State::failed) return Stop::check_failed;
    // Drain tells why.
    if (commits_.Failed()) return Stop::cancel;
    if (hooks_.cancel && hooks_.cancel()) return Stop::cancel;
    return Stop::none;
  }

  // The readout ended by itself: what it walked last is stored.
  Stop AtEnd(WalkedRecords& records, PositionCheck* check, ReadoutStatus status) {
    const bool whole = status == ReadoutStatus::success || status == ReadoutStatus::no_end_mark;
    if (!series_) {
      // Ended in the first block: at its end mark, or failed there.
      if (!whole) return Stop::none;
      const Stop placed = Place(records);
      if (placed != Stop::none) return placed;
    }
    Store(records, check);
    if (check && whole) check->Ended();
    return check && check->Verdict() == PositionCheck::State::failed ? Stop::check_failed
                                                                     : Stop::none;
  }

  // Names the series from its first record and finds it in the archive.
  Stop Place(const WalkedRecords& records) {
    const WalkedRecord* first = records.First();
    if (!first || !records.Masks()) return Stop::empty;
    key_ = {task_.logger, task_.listed.FirstSector, first->record.time};
    masks_ = *records.Masks();
    const std::vector<archive::SeriesInfo> stored = archive_.FindSeries(task_.logger);
    const auto same = std::find_if(stored.begin(), stored.end(),
                                   [&](const archive::SeriesInfo& s) { return s.key == key_; });
    if (same != stored.end()) {
      series_ = same->id;
      position_ = archive_.GetPosition(same->id);
      return position_ ? Stop::placed : Stop::none;
    }
    candidates_ = Candidates(stored);
    if (!candidates_.empty()) return Stop::continuation;
    series_ = archive_.AddSeries(key_, masks_);
    return Stop::none;
  }

  std::vector<Candidate> Candidates(const std::vector<archive::SeriesInfo>& stored) const {
    std::vector<Candidate> found;
    for (auto s = stored.rbegin(); s != stored.rend(); ++s) {
      if (s->masks != masks_ || s->key.first_time >= key_.first_time || !s->last_time ||
          *s->last_time < key_.first_time)
        continue;
      const auto position = archive_.GetPosition(s->id);
      if (position && SectorOffset(position->sector) < sectors_)
        found.push_back({s->id, *position});
    }
    return found;
  }

  // The new records walked so far, with the position of the last of them.
  void Store(WalkedRecords& records, PositionCheck* check) {
    std::vector<archive::Record> fresh;
    TBlockAddress last{};
    for (WalkedRecord& walked : records.Take()) {
      if (check && !check->Take(walked)) continue;
      last = walked.begins;
      fresh.push_back(std::move(walked.record));
    }
    if (fresh.empty()) return;
    const std::uint64_t before = position_ ? position_->records : 0;
    const archive::Position reached{last.Sector, last.Block, before + fresh.size(),
                                    fresh.back().time};
    commits_.Push(*series_, std::move(fresh), reached);
    position_ = reached;
  }

  // What the readout's end means; true to ask a failed block again.
  bool Conclude(const Pass& pass) {
    switch (pass.stop) {
      case Stop::cancel: result_.error = SyncError::cancelled; return false;
      case Stop::check_failed: result_.error = SyncError::archive_mismatch; return false;
      case Stop::empty: return false;
      default: break;
    }
    switch (pass.readout.Status) {
      case ReadoutStatus::success:
      case ReadoutStatus::no_end_mark:  // read to the end of its own sectors
        return false;
      case ReadoutStatus::no_reply: result_.error = SyncError::no_answer; return false;
      case ReadoutStatus::short_reply:
      case ReadoutStatus::bad_block: return Again(pass.readout.At);
      case ReadoutStatus::cancelled: result_.error = SyncError::cancelled; return false;
      case ReadoutStatus::write_failed: result_.error = SyncError::archive_failed; return false;
    }
    return false;
  }

  // Counts the failures of each block; true while it may be asked again.
  bool Again(TBlockAddress at) {
    if (++failures_[at.Sector * logger::kBlocksPerSector + at.Block] <= retries_) return true;
    result_.error = SyncError::bad_block;
    return false;
  }

  std::size_t SectorOffset(std::uint8_t sector) const {
    return (sector + logger::kSectorCount - task_.listed.FirstSector) % logger::kSectorCount;
  }

  // The series as the archive now holds it.
  void Describe() {
    if (!series_) return;
    result_.series = *series_;
    if (const auto info = archive_.GetSeries(*series_)) {
      result_.first_sector = info->key.first_sector;
      result_.first_time = info->key.first_time;
      result_.last_time = info->last_time;
      result_.records_total = info->records;
    }
  }

  devlink::TDeviceLink& link_;
  archive::Archive& archive_;
  const SeriesTask& task_;
  const unsigned retries_;
  const SyncHooks& hooks_;
  const std::size_t sectors_;
  SeriesSync result_;
  BlockCommits commits_{archive_};
  std::size_t expected_ = 0;
  archive::SeriesKey key_;
  archive::ChannelMasks masks_{};
  std::optional<archive::SeriesId> series_;
  std::optional<archive::Position> position_;
  std::vector<Candidate> candidates_;
  std::map<std::size_t, unsigned> failures_;  // by sector * 256 + block
};

}  // namespace

std::size_t SectorCount(const logger::TRecordedSeries& listed) {
  return std::min<std::size_t>(listed.SizeBytes / logger::kSectorBytes + 1, logger::kSectorCount);
}

SeriesSync SyncSeries(devlink::TDeviceLink& link, archive::Archive& archive, const SeriesTask& task,
                      unsigned retries, const SyncHooks& hooks) {
  return SeriesSyncRun(link, archive, task, retries, hooks).Run();
}

}  // namespace collect
