#include "quality/quality_flag.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The names and codes every format writes: each name once, each of the
// hub's codes with its flag.
TEST(QualityFlags, EachFlagHasItsNameAndTheHubsCode) {
  const std::vector<std::pair<std::string, std::string>> expected{
      {"error_code", "M"},     {"range_low", "C01"},  {"range_high", "C02"}, {"saturated", "C03"},
      {"frozen", "D01"},       {"spike", "D06"},      {"break_down", "D07"}, {"break_up", "D08"},
      {"constant_low", "D09"}, {"plateau", "D10"},    {"time_not_increasing", ""},
      {"manual", ""}};
  std::vector<std::pair<std::string, std::string>> rows;
  std::set<quality::Flags> bits;
  for (const quality::FlagRow& row : quality::kFlags) {
    rows.emplace_back(row.name, row.hub_code);
    bits.insert(quality::BitOf(row.flag));
    EXPECT_EQ(&quality::RowOf(row.flag), &row);
  }
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(bits.size(), quality::kFlags.size());
}

}  // namespace
