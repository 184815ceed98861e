// Records and metadata for the writers' tests, without an archive: a
// stream over records held in the test, their cells made from value words
// as the archive's stream makes them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "formats/record_flags.h"
#include "formats/record_stream.h"

namespace formats_test {

// A record of one logger: its UTC time, the logger's count, and one word
// per channel of the logger (absent where `absent` says so).
struct HeldRecord {
  std::size_t logger = 0;
  std::int64_t utc = 0;
  std::uint32_t count = 0;
  std::vector<formats::Cell> cells;
  std::size_t version = 0;
  std::uint64_t place = 0;  // in its series
};

class HeldStream final : public formats::RecordStream {
 public:
  explicit HeldStream(std::vector<HeldRecord> records) : records_(std::move(records)) {}
  const formats::StreamRecord* Next() override {
    if (at_ == records_.size()) return nullptr;
    const HeldRecord& held = records_[at_++];
    record_ = {held.logger, held.utc, held.count, held.cells, held.version, held.place};
    return &record_;
  }

 private:
  std::vector<HeldRecord> records_;
  std::size_t at_ = 0;
  formats::StreamRecord record_;
};

// The cells of `words` for `channels`; a word of `kAbsent` is no cell.
inline constexpr std::uint32_t kAbsent = 0x10000;
inline std::vector<formats::Cell> Cells(const std::vector<formats::ChannelMetadata>& channels,
                                        const std::vector<std::uint32_t>& words,
                                        logger::DisplayMode mode = logger::DisplayMode::moisture) {
  std::vector<formats::Cell> cells;
  for (std::size_t i = 0; i < channels.size(); ++i)
    cells.push_back(
        words[i] == kAbsent
            ? formats::Cell{}
            : formats::CellOf(channels[i].quantity, static_cast<std::uint16_t>(words[i]), mode));
  return cells;
}

inline formats::ChannelMetadata Channel(const std::string& head, const std::string& unit,
                                        int quantity, int number) {
  formats::ChannelMetadata channel;
  channel.head = head;
  channel.unit = unit;
  channel.quantity = quantity;
  channel.number = number;
  return channel;
}

// The flags an export computes of the records (record_flags.h): each
// logger's from a walk of its own over the stream `walk()` makes.
template <typename Walk>
formats::ExportFlags CheckedFlags(const formats::ExportMetadata& metadata, Walk walk,
                                  std::span<const quality::ManualSpan> manual = {}) {
  formats::ExportFlags flags;
  for (std::size_t l = 0; l < metadata.loggers.size(); ++l) {
    auto records = walk();
    if constexpr (std::is_base_of_v<formats::RecordStream, decltype(records)>)
      flags.push_back(formats::CheckLogger(metadata, l, records, manual));
    else
      flags.push_back(formats::CheckLogger(metadata, l, *records, manual));
  }
  return flags;
}

// Karolinenfeld: logger T12345FE with M1 (0.05 m, TDR-1, saturation
// 0.5 m³/m³: every check runs over it), M2 (0.20 m) and T1 (0.05 m,
// TDR-1); logger T2 with T1 alone (0.10 m). One version of the station
// file.
inline formats::ExportMetadata Station() {
  formats::ExportMetadata metadata;
  metadata.station = {"Karolinenfeld", 47.8912, 12.1234, 475.0};
  metadata.of_station = true;
  const auto t1 = Channel("T1", "\u00B0C", 2, 1);
  metadata.loggers = {{"T12345FE",
                       {Channel("M1", "%", 1, 1), Channel("M2", "%", 1, 2), t1},
                       {{metadata.station, {{0.05, "TDR-1", "", 0.5}, {0.20, ""}, {0.05, "TDR-1"}}}}},
                      {"T2", {t1}, {{metadata.station, {{0.10, ""}}}}}};
  return metadata;
}

}  // namespace formats_test
