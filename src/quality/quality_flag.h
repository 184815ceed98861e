// The quality flags a channel value can carry: each flag's bit, the name
// every format gives it and the hub's code for it, in one table. A value's
// flags are the bits of its flags or'ed together; 0 is a good value.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quality {

enum class Flag : std::uint8_t {
  error_code,           // the logger wrote an error code in place of the value
  range_low,            // below the plausible range of its quantity
  range_high,           // above it
  saturated,            // moisture above the channel's saturation
  frozen,               // the soil at the probe's depth below 0 °C
  spike,
  break_down,
  break_up,
  constant_low,         // low and constant after a break down
  plateau,              // a saturated plateau
  time_not_increasing,  // the record's time is not after all earlier ones
  manual,               // an operator's flag, set outside these checks
};

using Flags = std::uint32_t;

struct FlagRow {
  Flag flag;
  std::string_view name;      // as every format names it
  std::string_view hub_code;  // the hub's FLAGS code; "" where the hub has none
};

// In the order of the bits: row i is bit i.
inline constexpr std::array<FlagRow, 12> kFlags{{
    {Flag::error_code, "error_code", "M"},
    {Flag::range_low, "range_low", "C01"},
    {Flag::range_high, "range_high", "C02"},
    {Flag::saturated, "saturated", "C03"},
    {Flag::frozen, "frozen", "D01"},
    {Flag::spike, "spike", "D06"},
    {Flag::break_down, "break_down", "D07"},
    {Flag::break_up, "break_up", "D08"},
    {Flag::constant_low, "constant_low", "D09"},
    {Flag::plateau, "plateau", "D10"},
    {Flag::time_not_increasing, "time_not_increasing", ""},
    {Flag::manual, "manual", ""},
}};

constexpr Flags BitOf(Flag flag) { return Flags{1} << static_cast<int>(flag); }

constexpr bool Has(Flags flags, Flag flag) { return (flags & BitOf(flag)) != 0; }

const FlagRow& RowOf(Flag flag);

}  // namespace quality
