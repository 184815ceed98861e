// A block's way from the line into the archive, top to bottom: a readout
// (Read) names the series and places it in the archive (Place, Continue,
// Resume), then each block is fetched with the readout's step and walked
// into records (Step, Fetch), checked against the stored position and
// committed (AfterBlock, Store) before the next is asked for.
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

using devlink::Outcome;
using logger::TBlockAddress;
using logger::TFlashBlock;

// Stored series of the logger that the listed one may continue: the same
// channels, begun earlier, with records up to a time the logger still
// holds and a position within the listed series' sectors. Newest first.
struct Candidate {
  archive::SeriesId id;
  archive::Position position;
  std::uint64_t records = 0;  // stored
};

// A run of blocks read on from `start`, and what its walk found.
struct Walk {
  Walk(TBlockAddress from, std::size_t sectors)
      : start(from), at(from), records(from), sectors_left(sectors) {}

  TBlockAddress start;
  TBlockAddress at;  // the block to read next
  WalkedRecords records;
  logger::TRecordWalker walker;
  logger::TFlashSectorHeader header;  // of the start's sector, for a start inside it
  std::size_t sectors_left;           // the sector under way counted
  bool first_sector = true;
  bool ended = false;  // at an end mark or the last of its sectors
};

class SeriesSyncRun {
 public:
  SeriesSyncRun(devlink::TDeviceLink& link, archive::Archive& archive, const SeriesTask& task,
                unsigned retries, const SyncHooks& hooks)
      : readout_(link),
        archive_(archive),
        task_(task),
        retries_(retries),
        hooks_(hooks),
        sectors_(SectorCount(task.listed)) {
    result_.logger = task.logger;
    result_.first_sector = task.listed.FirstSector;
    result_.number = task.listed.Number;
    expected_ = task.listed.BlockCount + 1;
  }

  SeriesSync Run() {
    try {
      // One readout, and one more for each block asked again.
      while (Again(Read())) {
      }
      commits_.Drain();
      Describe();
    } catch (const archive::ArchiveError& error) {
      result_.error = SyncEnd::archive_failed;
      result_.detail = error.what();
      result_.archive_damaged = error.cause() == archive::ArchiveError::Cause::kDamaged;
      DescribeAfterFailure();
    }
    result_.records_new = commits_.Added();
    return result_;
  }

 private:
  // One readout of the series: named and placed the first time, then read
  // on from where the archive's records of it end. Ok at its end mark or
  // the end of its sectors, or when its first sector holds no record to
  // name it by.
  SyncError Read() {
    readout_.Open();
    if (!series_) return Place();
    if (!position_) return FromTheStart();
    bool checked = false;
    return Resume(*position_, checked);
  }

  // Block 0 of the first sector names the series; the archive says where
  // it goes on.
  SyncError Place() {
    Walk named({task_.listed.FirstSector, 0}, sectors_);
    if (const SyncError end = Step(named); end != Outcome::ok) return end;
    const WalkedRecord* first = named.records.First();
    if (!first || !named.records.Masks()) return Outcome::ok;  // nothing to name it by
    key_ = {task_.logger, task_.listed.FirstSector, first->record.time};
    masks_ = *named.records.Masks();
    commits_.Drain();
    const std::vector<archive::SeriesInfo> stored = archive_.FindSeries(task_.logger);
    const auto same = std::find_if(stored.begin(), stored.end(),
                                   [&](const archive::SeriesInfo& s) { return s.key == key_; });
    if (same != stored.end()) {
      series_ = same->id;
      stored_before_ = same->records;
      position_ = archive_.GetPosition(same->id);
      bool checked = false;
      if (position_) return Resume(*position_, checked);
      return GoOn(named, nullptr);
    }
    const std::vector<Candidate> candidates = Candidates(stored);
    if (!candidates.empty()) return Continue(candidates);
    series_ = archive_.AddSeries(key_, masks_);
    stored_before_ = 0;
    return GoOn(named, nullptr);
  }

  // Not under its own name: the first stored series whose position checks
  // is it, else it is new.
  SyncError Continue(const std::vector<Candidate>& candidates) {
    for (const Candidate& candidate : candidates) {
      series_ = candidate.id;
      stored_before_ = candidate.records;
      position_ = candidate.position;
      bool checked = false;
      const SyncError end = Resume(candidate.position, checked);
      if (end == SyncEnd::archive_mismatch) continue;
      // Cut off before its check: the next readout asks again which it is.
      if (!checked) {
        series_.reset();
        position_.reset();
      }
      return end;
    }
    series_ = archive_.AddSeries(key_, masks_);
    stored_before_ = 0;
    position_.reset();
    // The candidates' blocks came between: read on from its first block.
    return FromTheStart();
  }

  // A series placed with nothing stored yet: every record from its first.
  SyncError FromTheStart() {
    Walk all({task_.listed.FirstSector, 0}, sectors_);
    return ReadOn(all, nullptr);
  }

  // From a stored position: its sector's block 0 for the header, then its
  // block, whose records must match the archive up to the last stored one,
  // placed by the position's count; `checked` once they did.
  SyncError Resume(const archive::Position& position, bool& checked) {
    commits_.Drain();
    const std::size_t offset = SectorOffset(position.sector);
    if (offset >= sectors_) return SyncEnd::archive_mismatch;
    const std::size_t done_before = offset * logger::kBlocksPerSector + position.block;
    expected_ = result_.blocks_read + 2 +
                (task_.listed.BlockCount > done_before ? task_.listed.BlockCount - done_before : 0);
    PositionCheck check(position, logger::TFlashSectorHeader::FromMasks(masks_).RecordLength,
                        [this, series = *series_](std::uint64_t place) {
                          return archive_.RecordAt(series, place);
                        });
    Walk walk({position.sector, position.block}, sectors_ - offset);
    if (position.block != 0) {
      TFlashBlock block;
      if (const Outcome got = Fetch({position.sector, 0}, block); got != Outcome::ok) return got;
      walk.header = logger::TFlashSectorHeader::FromBlock(block);
      walk.records.FirstHeader(walk.header.Masks);
      // The data ends before the position: the last stored record is gone.
      if (block.HasEndMark()) return SyncEnd::archive_mismatch;
    }
    const SyncError end = ReadOn(walk, &check);
    checked = check.Verdict() == PositionCheck::State::passed;
    return end;
  }

  // Reads the walk on to its end, block by block.
  SyncError ReadOn(Walk& walk, PositionCheck* check) {
    for (;;) {
      if (const SyncError end = Step(walk); end != Outcome::ok) return end;
      if (const auto end = AfterBlock(walk, check)) return *end;
    }
  }

  // Reads on after the walk's blocks so far.
  SyncError GoOn(Walk& walk, PositionCheck* check) {
    if (const auto end = AfterBlock(walk, check)) return *end;
    return ReadOn(walk, check);
  }

  // The block at `walk.at` from the line, walked; the walk moved on.
  SyncError Step(Walk& walk) {
    TFlashBlock block;
    if (const Outcome got = Fetch(walk.at, block); got != Outcome::ok) return got;
    const TBlockAddress at = walk.at;
    walk.records.BlockStarts(at);
    if (at == walk.start && at.Block != 0) {
      walk.walker.WalkFromBlock(walk.header, block, at.Block, walk.records);
    } else {
      walk.walker.WalkBlock(block, at.Block, walk.records, [&](const auto& header) {
        if (walk.first_sector) walk.records.FirstHeader(header.Masks);
      });
    }
    constexpr std::uint8_t kLastBlock = logger::kBlocksPerSector - 1;
    if (at.Block != kLastBlock) {
      walk.ended = block.HasEndMark();
      walk.at.Block = static_cast<std::uint8_t>(at.Block + 1);
    } else if (--walk.sectors_left == 0) {
      walk.ended = true;
    } else {
      walk.at = {static_cast<std::uint8_t>((at.Sector + 1) % logger::kSectorCount), 0};
      walk.first_sector = false;
    }
    return Outcome::ok;
  }

  // After a block walked: its records checked and stored; the end, a
  // failed commit or the cancel check ends the readout.
  std::optional<SyncError> AfterBlock(Walk& walk, PositionCheck* check) {
    const auto failed = [check] {
      return check && check->Verdict() == PositionCheck::State::failed;
    };
    Store(walk.records, check);
    if (failed()) return SyncEnd::archive_mismatch;
    if (walk.ended) {
      if (check) check->Ended();
      if (failed()) return SyncEnd::archive_mismatch;
      return Outcome::ok;
    }
    if (commits_.Failed()) return SyncEnd::archive_failed;
    if (hooks_.cancel && hooks_.cancel()) return Outcome::cancelled;
    return std::nullopt;
  }

  // One block request, counted and shown as progress; its outcome.
  Outcome Fetch(TBlockAddress at, TFlashBlock& block) {
    ++result_.blocks_read;
    if (hooks_.progress)
      hooks_.progress(
          {task_.logger, result_.blocks_read, std::max(expected_, result_.blocks_read)});
    const Outcome got = readout_.Fetch(at, block);
    if (got != Outcome::ok) failed_at_ = at;
    return got;
  }

  std::vector<Candidate> Candidates(const std::vector<archive::SeriesInfo>& stored) const {
    std::vector<Candidate> found;
    for (auto s = stored.rbegin(); s != stored.rend(); ++s) {
      if (s->masks != masks_ || s->key.first_time >= key_.first_time || !s->last_time ||
          *s->last_time < key_.first_time)
        continue;
      const auto position = archive_.GetPosition(s->id);
      if (position && SectorOffset(position->sector) < sectors_)
        found.push_back({s->id, *position, s->records});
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

  // What the readout's end means for the series; true to read it again.
  bool Again(SyncError end) {
    // Each block that came short or garbled is asked again up to the retries.
    const bool bad_block = end == Outcome::short_reply || end == Outcome::garbled_reply;
    if (bad_block &&
        ++failures_[failed_at_.Sector * logger::kBlocksPerSector + failed_at_.Block] <= retries_)
      return true;
    result_.error = end;
    return false;
  }

  std::size_t SectorOffset(std::uint8_t sector) const {
    return (sector + logger::kSectorCount - task_.listed.FirstSector) % logger::kSectorCount;
  }

  // After a failed write the series keeps its identity: as the archive
  // holds it when it can still be read, else as far as this sync knows it
  // (the records stored before it and those its commits added).
  void DescribeAfterFailure() {
    if (!series_) return;
    result_.series = *series_;
    result_.first_sector = key_.first_sector;
    result_.first_time = key_.first_time;
    result_.records_total = stored_before_ + commits_.Added();
    try {
      Describe();
    } catch (const archive::ArchiveError&) {
      // The archive's message is the series' error already.
    }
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

  logger::TFlashReadout readout_;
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
  std::uint64_t stored_before_ = 0;  // the series' records in the archive when it was found
  std::optional<archive::Position> position_;
  TBlockAddress failed_at_;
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
