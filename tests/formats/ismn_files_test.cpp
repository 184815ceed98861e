// The lines and header of an ISMN file as the hub reads them: the plausible
// range's codes (C01 below, C02 above), values with four decimals, the
// provider's flag, and the sensor as one field.
#include "formats/ismn_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using formats::Cell;
using formats::CellKind;
using formats::IsmnPlace;

constexpr std::int64_t kMay1 = 1777615200;  // 2026-05-01T06:00:00Z

Cell ValueCell(const char* text, float value) {
  Cell cell;
  cell.kind = CellKind::value;
  cell.size = static_cast<std::uint8_t>(std::strlen(text));
  std::memcpy(cell.text.data(), text, cell.size);
  cell.value = value;
  return cell;
}

Cell ErrorCell(const char* text) {
  Cell cell = ValueCell(text, 0);
  cell.kind = CellKind::error;
  return cell;
}

IsmnPlace PlaceOf(const char* variable) { return {variable, 0.05, "TDR-1", 47.9, 12.1, 475.0}; }

std::string Line(const Cell& cell, const char* variable, quality::Flags flags, bool all_checked) {
  std::string out;
  formats::AppendIsmnLine(kMay1, cell, PlaceOf(variable), flags, all_checked, out);
  return out;
}

TEST(IsmnLine, GivesTheHubsCodesOfTheFlagsAndFourDecimals) {
  using quality::Flag;
  constexpr auto Bit = quality::BitOf;
  const struct {
    Cell cell;
    const char* variable;
    quality::Flags flags;
    bool all_checked;
    const char* line;
  } cases[] = {
      {ValueCell("48.0", 48.0f), "sm", 0, true, "2026/05/01 06:00 0.4800 G M\n"},
      {ValueCell("-5.2", -5.2f), "sm", Bit(Flag::range_low), true,
       "2026/05/01 06:00 -0.0520 C01 M\n"},
      {ValueCell("99.7", 99.7f), "sm", Bit(Flag::range_high) | Bit(Flag::saturated), true,
       "2026/05/01 06:00 0.9970 C02,C03 M\n"},
      {ValueCell("30.0", 30.0f), "sm", Bit(Flag::spike) | Bit(Flag::frozen) | Bit(Flag::manual),
       true, "2026/05/01 06:00 0.3000 D01,D06 M\n"},
      {ValueCell("30.0", 30.0f), "sm",
       Bit(Flag::break_down) | Bit(Flag::break_up) | Bit(Flag::constant_low) | Bit(Flag::plateau),
       true, "2026/05/01 06:00 0.3000 D07,D08,D09,D10 M\n"},
      {ValueCell("30.0", 30.0f), "sm", 0, false, "2026/05/01 06:00 0.3000 U M\n"},
      {ValueCell("30.0", 30.0f), "sm", Bit(Flag::manual), true, "2026/05/01 06:00 0.3000 U M\n"},
      {ValueCell("20.0", 20.0f), "ts", 0, true, "2026/05/01 06:00 20.0000 G M\n"},
      {ValueCell("20.0", 20.0f), "ts", Bit(Flag::time_not_increasing), true,
       "2026/05/01 06:00 20.0000 U M\n"},
      {ValueCell("-61.5", -61.5f), "ts", Bit(Flag::range_low), true,
       "2026/05/01 06:00 -61.5000 C01 M\n"},
      {ValueCell("70.2", 70.2f), "ts", Bit(Flag::range_high), true,
       "2026/05/01 06:00 70.2000 C02 M\n"},
      {ErrorCell("ERR003"), "sm", Bit(Flag::error_code), true,
       "2026/05/01 06:00 -9999 M ERR003\n"},
      {ErrorCell("ERR00"), "ts", Bit(Flag::error_code) | Bit(Flag::manual), true,
       "2026/05/01 06:00 -9999 M ERR00\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Line(c.cell, c.variable, c.flags, c.all_checked), c.line) << c.line;
}

// The file's name names the sensor as its header does.
TEST(IsmnHeader, GivesTheSensorAsOneFieldUnquoted) {
  const struct {
    const char* sensor;
    const char* field;
  } cases[] = {{"TDR-1", "TDR-1"}, {"TDR 1 b", "TDR-1-b"}, {"a\"b\tc", "ab-c"}};
  for (const auto& c : cases) {
    IsmnPlace place = PlaceOf("sm");
    place.sensor = c.sensor;
    EXPECT_EQ(formats::IsmnHeader("net", "St", place),
              std::string("net net St 47.9 12.1 475 0.050000 0.050000 ") + c.field + "\n");
    EXPECT_EQ(formats::IsmnFileName("net", "St", place, 0, 1777615200, 1777615200),
              std::string("net_net_St_sm_0.050000_0.050000_") + c.field + "_20260501_20260501.stm");
  }
}

}  // namespace
