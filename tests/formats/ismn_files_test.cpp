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

std::string Line(const Cell& cell, const char* variable) {
  std::string out;
  formats::AppendIsmnLine(kMay1, cell, PlaceOf(variable), false, out);
  return out;
}

TEST(IsmnLine, FlagsTheRangeAndGivesFourDecimals) {
  const struct {
    Cell cell;
    const char* variable;
    const char* line;
  } cases[] = {
      {ValueCell("48.0", 48.0f), "sm", "2026/05/01 06:00 0.4800 G M\n"},
      {ValueCell("-5.2", -5.2f), "sm", "2026/05/01 06:00 -0.0520 C01 M\n"},
      {ValueCell("99.7", 99.7f), "sm", "2026/05/01 06:00 0.9970 C02 M\n"},
      {ValueCell("20.0", 20.0f), "ts", "2026/05/01 06:00 20.0000 G M\n"},
      {ValueCell("-61.5", -61.5f), "ts", "2026/05/01 06:00 -61.5000 C01 M\n"},
      {ValueCell("70.2", 70.2f), "ts", "2026/05/01 06:00 70.2000 C02 M\n"},
      {ErrorCell("ERR003"), "sm", "2026/05/01 06:00 -9999 M ERR003\n"},
      {ErrorCell("ERR00"), "ts", "2026/05/01 06:00 -9999 M ERR00\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Line(c.cell, c.variable), c.line) << c.line;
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
