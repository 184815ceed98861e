// What the quality checks take and give: each channel of a logger's
// records with what the checks need to know of it (its quantity, depth and
// saturation) and its values in flash order, each with its UTC time; and
// per channel the flags of each value. Plain values, so that every face of
// the records (the exports, the web page) can fill them from what it reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quality/quality_flag.h"

namespace quality {

// A probe's soil moisture or soil temperature channel; anything else
// (conductivity, the auxiliary channels) is other.
enum class Quantity : std::uint8_t { moisture, temperature, other };

struct Sample {
  std::int64_t utc_ms = 0;       // milliseconds since 1970-01-01 00:00:00 UTC
  std::optional<double> value;   // as the measurement file gives it; nullopt: an error code
};

struct ChannelSeries {
  // Moisture in % (m³/m³ is the value / 100), soil temperature in °C.
  Quantity quantity = Quantity::other;
  std::string head{};  // the measurement file's column head ("M1"): what an operator's flag names
  std::optional<double> depth{};     // metres below the surface, where known
  std::optional<double> saturation{};  // m³/m³, where known
  // In flash order: the logger's series oldest first, each as its flash holds it.
  std::vector<Sample> samples{};
};

// An operator's flag as the checks take it: the heads of the channels it
// names (none: every channel) and its span of UTC seconds, both ends
// included. Its values get `manual`.
struct ManualSpan {
  std::vector<std::string> heads;
  std::int64_t from_utc = 0;
  std::int64_t to_utc = 0;
};

struct ChannelFlags {
  std::vector<Flags> flags;  // per sample, aligned with the channel's samples
  Flags checked = 0;         // the checks that ran over the channel (their bits)
};

}  // namespace quality
