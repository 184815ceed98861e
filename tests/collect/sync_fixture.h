// A sync on the in-memory line: the simulated logger at 254 behind a port
// that can spoil given block replies, and an archive in a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "collect/series_sync.h"
#include "collect/sync.h"
#include "link/device_link.h"
#include "link/hex_codec.h"
#include "port/clock.h"
#include "port/memory_port.h"
#include "sim/sim_bus.h"
#include "support/temp_dir.h"

namespace collect_test {

// What a spoiled block reply is.
enum class Spoil { short_reply, bad_digit };

// The memory port, with the replies of chosen blocks spoiled the first
// times they are asked for. A block request is the frame, then its four
// hex characters in a write of their own.
class SpoilingPort final : public port::SerialPort {
 public:
  explicit SpoilingPort(std::unique_ptr<port::MemoryPort> inner) : inner_(std::move(inner)) {}

  // The next `times` replies of block sector * 256 + block.
  void SpoilBlock(std::uint16_t block, Spoil how, unsigned times) { spoils_[block] = {how, times}; }
  port::MemoryPort& Inner() { return *inner_; }

  std::optional<port::OpenError> Open(const std::string& path) override {
    return inner_->Open(path);
  }
  void Close() override { inner_->Close(); }
  bool IsOpen() const override { return inner_->IsOpen(); }
  bool LineGone() const override { return inner_->LineGone(); }
  bool CheckLine() override { return inner_->CheckLine(); }
  void SetReadTimeouts(const port::ReadTimeouts& t) override { inner_->SetReadTimeouts(t); }
  void PurgeReceive() override { inner_->PurgeReceive(); }
  void PurgeTransmit() override { inner_->PurgeTransmit(); }
  void DrainOutput() override { inner_->DrainOutput(); }
  port::ReadEnd LastReadEnd() const override {
    return cut_ ? port::ReadEnd::time_limit : inner_->LastReadEnd();
  }
  std::size_t Write(std::span<const std::uint8_t> bytes) override {
    requested_.reset();
    if (bytes.size() == 4) {
      if (const auto address = devlink::DecodeHex(bytes))
        requested_ = (*address)[0] * 256 + (*address)[1];
    }
    return inner_->Write(bytes);
  }
  std::size_t Read(std::span<std::uint8_t> buffer) override {
    const std::size_t got = inner_->Read(buffer);
    cut_ = false;
    if (!requested_) return got;
    const auto spoil = spoils_.find(*requested_);
    if (spoil == spoils_.end() || spoil->second.times == 0 || got == 0) return got;
    --spoil->second.times;
    // A short reply is one that its time-out cut.
    cut_ = spoil->second.how == Spoil::short_reply;
    if (cut_) return got / 2;
    buffer[got / 2] = 'x';
    return got;
  }

 private:
  bool cut_ = false;  // the last read was shortened
  struct Spoiling {
    Spoil how;
    unsigned times;
  };
  std::unique_ptr<port::MemoryPort> inner_;
  std::map<std::uint16_t, Spoiling> spoils_;
  std::optional<std::uint16_t> requested_;
};

struct SyncFixture {
  SyncFixture() : device(bus.AddDevice(254, "T12345FE")), link(MakePort(), clock) {
    link.Open(kPath, devlink::kStartupTimeouts);
    store = archive::OpenArchive((folder.path() / "archive.sqlite").string());
  }

  // The sync of the logger at 254 as "T12345FE".
  collect::LoggerSync SyncLogger(const collect::SyncOptions& options = {},
                                 const collect::SyncHooks& hooks = {}) {
    const std::size_t before = bus.frames().size();
    collect::LoggerSync done = collect::SyncLogger(link, *store, {254, "T12345FE"}, options, hooks);
    frames_before_last_sync = before;
    return done;
  }
  // The only series of a sync that worked on one.
  collect::SeriesSync SyncOne(const collect::SyncOptions& options = {},
                              const collect::SyncHooks& hooks = {}) {
    collect::LoggerSync done = SyncLogger(options, hooks);
    EXPECT_EQ(done.series.size(), 1u);
    return done.series.empty() ? collect::SeriesSync{} : done.series.front();
  }

  // The blocks the last sync asked for (sector * 256 + block), in order.
  std::vector<int> LastSyncBlocks() const {
    std::vector<int> blocks;
    for (std::size_t i = frames_before_last_sync; i < bus.frames().size(); ++i) {
      const sim::SimFrame& frame = bus.frames()[i];
      if (frame.letters != "RR" || frame.payload.size() != 4) continue;
      const auto address = devlink::DecodeHex(frame.payload);
      blocks.push_back((*address)[0] * 256 + (*address)[1]);
    }
    return blocks;
  }

  // The readouts the last sync opened: the lone "RR" frames it sent.
  std::size_t LastSyncReadouts() const {
    std::size_t readouts = 0;
    for (std::size_t i = frames_before_last_sync; i < bus.frames().size(); ++i) {
      const sim::SimFrame& frame = bus.frames()[i];
      if (frame.letters == "RR" && frame.payload.empty()) ++readouts;
    }
    return readouts;
  }

  // Every record the archive holds of `series`, in time order.
  std::vector<archive::Record> Stored(archive::SeriesId series) const {
    std::vector<archive::Record> records;
    store->ForEachRecord(series, {}, [&](const archive::RecordView& view) {
      records.push_back({view.time, {view.words.begin(), view.words.end()}});
    });
    return records;
  }

  static constexpr const char* kPath = "/dev/test-sync";
  testing_support::TempCurrentDir folder;
  port::VirtualClock clock;
  port::MemoryLine line{clock};
  sim::SimBus bus;
  sim::SimDevice& device;
  SpoilingPort* port = nullptr;  // set while `link` is made
  devlink::TDeviceLink link;
  std::unique_ptr<archive::Archive> store;
  std::size_t frames_before_last_sync = 0;

 private:
  std::unique_ptr<port::SerialPort> MakePort() {
    auto spoiling =
        std::make_unique<SpoilingPort>(std::make_unique<port::MemoryPort>(line, &bus, kPath));
    port = spoiling.get();
    return spoiling;
  }
};

// The records of a simulated series as the archive stores them.
inline std::vector<archive::Record> AsStored(const std::vector<sim::SimRecord>& records) {
  std::vector<archive::Record> stored;
  for (const sim::SimRecord& r : records) stored.push_back({r.time, r.values});
  return stored;
}

}  // namespace collect_test
