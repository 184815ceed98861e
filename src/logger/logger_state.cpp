#include "logger/logger_state.h"

#include <algorithm>
#include <charconv>

#include "link/hex_codec.h"

namespace logger {
namespace {

std::uint32_t BigEndian(std::span<const std::uint8_t> bytes) {
  std::uint32_t value = 0;
  for (std::uint8_t b : bytes) value = value << 8 | b;
  return value;
}

struct Slot {
  std::uint8_t tag = kFreeSectorTag;
  std::uint32_t fill = 0;
};

}  // namespace

std::optional<TLoggerState> ParseLoggerStateReply(std::span<const std::uint8_t> text) {
  if (text.size() < kLoggerStateTextLength) return std::nullopt;
  const auto bytes = devlink::DecodeHex(text.first(kLoggerStateTextLength));
  if (!bytes) return std::nullopt;
  const std::span<const std::uint8_t> b(*bytes);
  TLoggerState state;
  state.RunningFlag = b[3];
  state.MeasurementNumber = BigEndian(b.subspan(4, 3));
  state.SecondCounter = BigEndian(b.subspan(7, 3));
  std::copy_n(b.begin() + 10, kSectorTableBytes, state.Sectors.begin());
  return state;
}

std::vector<TRecordedSeries> WalkSectorTable(const SectorTable& table) {
  std::vector<Slot> ring(kSectorCount);
  for (std::size_t s = 0; s < kSectorCount; ++s)
    ring[s] = {table[3 * s], BigEndian(std::span(table).subspan(3 * s + 1, 2))};
  std::size_t free_slot = 0;
  while (free_slot < ring.size() && ring[free_slot].tag != kFreeSectorTag) ++free_slot;
  if (free_slot == ring.size()) ring.emplace_back();  // the free slot after slot 31

  const std::size_t n = ring.size();
  std::vector<TRecordedSeries> series;
  std::uint32_t size = 0;
  std::size_t current = free_slot;
  // At most one lap: the walk ends on a free slot, at the latest on the
  // one it started from.
  for (std::size_t step = 0; step < n; ++step) {
    const std::uint8_t tag = ring[current].tag;
    const std::size_t previous = (current + n - 1) % n;
    if (ring[previous].tag == tag) {
      size += kSectorBytes;
    } else {
      if (tag != kFreeSectorTag) {
        const int number = static_cast<int>(series.size());
        series.push_back({number, static_cast<std::uint8_t>(current), size, size / kBlockBytes,
                          SeriesListText(number, size)});
      }
      size = ring[previous].fill;
    }
    current = previous;
    if (ring[current].tag == kFreeSectorTag) break;
  }
  return series;
}

std::string SeriesListText(int number, std::uint32_t size_bytes) {
  // The quotient is taken in float, as the logger's list has always shown
  // it; to_chars prints it as printf's "%.2f" would in the "C" locale.
  const float percent = static_cast<float>(size_bytes) / 20316.0f;
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<double>(percent),
                                    std::chars_format::fixed, 2);
  return std::to_string(number) + "_" + std::string(digits, result.ptr) + "% ";
}

}  // namespace logger
