// The facts of each recorded quantity that readers and exporters of the
// measurement file rely on: column heads and units.
#include "logger/measurement_quantity.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using logger::DisplayMode;

// Each case pins one quantity in one display mode. The mode changes only quantity 1 here, from M
// in % to E without a unit; quantity 2 is looked up in both modes and must come out the same.
TEST(QuantityRule, HeadsAndUnitsOfEveryQuantity) {
  struct Case {
    int quantity;
    DisplayMode mode;
    const char* head;
    const char* unit;
  };
  constexpr auto M = DisplayMode::moisture;
  constexpr auto E = DisplayMode::permittivity;
  const Case cases[] = {
      {1, M, "M", "%"},       {1, E, "E", ""},  {2, M, "T", "\u00B0C"},
      {2, E, "T", "\u00B0C"}, {3, M, "S", ""},  {4, E, "AUX_T", "\u00B0C"},
      {5, M, "AUX_P", ""},    {6, M, "6C", ""}, {9, E, "9C", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("quantity " + std::to_string(c.quantity));
    const logger::QuantityRule* rule = logger::FindQuantityRule(c.quantity, c.mode);
    // An ASSERT, since the lines below read through the pointer.
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->quantity, c.quantity);
    EXPECT_EQ(rule->head, c.head);
    EXPECT_EQ(rule->unit, c.unit);
  }
}

// Both sides of the range 1 to 9 are tried, with 0 and 10 as the nearest misses, and the answer
// must be null in both modes.
TEST(QuantityRule, OnlyQuantitiesOneToNineHaveOne) {
  for (int q : {0, -1, 10, 255})
    for (DisplayMode mode : {DisplayMode::moisture, DisplayMode::permittivity})
      EXPECT_EQ(logger::FindQuantityRule(q, mode), nullptr) << q;
}

}  // namespace
