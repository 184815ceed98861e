// The logger's answer to "DI": 106 bytes in hex (212 characters), with the
// running flag, the measurement number, a second counter and the table of
// the 32 flash sectors, from which the recorded series are found.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "logger/recorded_series.h"

namespace logger {

inline constexpr std::size_t kLoggerStateBytes = 106;
inline constexpr std::size_t kLoggerStateTextLength = 2 * kLoggerStateBytes;
inline constexpr std::size_t kSectorCount = 32;
inline constexpr std::size_t kSectorTableBytes = 3 * kSectorCount;
inline constexpr std::uint32_t kSectorBytes = 65536;
inline constexpr std::uint32_t kBlockBytes = 256;
inline constexpr std::uint8_t kFreeSectorTag = 0xFF;

// Slot s of the table: tag (0xFF free, else the series it belongs to) and
// the fill in bytes, big-endian, which counts for a series' newest sector.
using SectorTable = std::array<std::uint8_t, kSectorTableBytes>;

struct TLoggerState {
  std::uint8_t RunningFlag = 0;  // 0 stopped, any other value recording
  std::uint32_t MeasurementNumber = 0;
  std::uint32_t SecondCounter = 0;
  SectorTable Sectors{};
  bool Running() const { return RunningFlag != 0; }
};

// The state from the reply text; nullopt when fewer than 212 characters came
// or one of them fails the hex digit rule.
std::optional<TLoggerState> ParseLoggerStateReply(std::span<const std::uint8_t> text);

// The recorded series, newest first: the ring is walked backwards from the
// lowest free slot. A table without a free slot is walked as if a free slot
// followed slot 31, so its oldest series is closed too.
std::vector<TRecordedSeries> WalkSectorTable(const SectorTable& table);

// "%d_%2.2f% ": the number, the size over 20316 in single precision with
// two decimals ("." whatever the locale), a percent sign and a blank.
std::string SeriesListText(int number, std::uint32_t size_bytes);

}  // namespace logger
