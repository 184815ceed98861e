// The pace of a readout beside the gauge: rate and time left.
#include <gtest/gtest.h>

#include <string>

#include "logger/readout_pace.h"

namespace {

struct PaceCase {
  const char* what;
  std::size_t done;
  std::size_t expected;
  std::int64_t elapsed_us;
  std::string text;
};

// Time left is (expected - done) * elapsed / done, rounded up to a whole second: 7 blocks at 3 a
// second take 2.33 s, shown as 3 s. It comes from the exact pace and not the rounded one: 998
// blocks at 1.5 s each are 1497 s, or 24 min 57 s, though the rate reads 0.7. With done or elapsed
// at 0 the text is empty, and from done = expected on only the rate remains.
TEST(ReadoutPace, RateAndTimeLeftAsTheOperatorReadsThem) {
  const PaceCase cases[] = {
      {"nothing read yet", 0, 100, 5'000'000, ""},
      {"no time passed", 3, 100, 0, ""},
      {"seconds only", 10, 20, 1'000'000, "10.0 blocks/s, 1 s left"},
      {"an exact pace gives an exact time", 10, 110, 5'000'000, "2.0 blocks/s, 50 s left"},
      {"a part of a second is a second more", 3, 10, 1'000'000, "3.0 blocks/s, 3 s left"},
      {"a minute and more", 123, 3198, 10'000'000, "12.3 blocks/s, 4 min 10 s left"},
      {"exactly one minute", 1, 61, 1'000'000, "1.0 blocks/s, 1 min 0 s left"},
      {"hours drop the seconds", 1, 7502, 1'000'000, "1.0 blocks/s, 2 h 5 min left"},
      {"slower than one block a second", 1, 5, 5'000'000, "0.2 blocks/s, 20 s left"},
      {"the series read: the readout goes on to the end mark", 12, 12, 1'000'000, "12.0 blocks/s"},
      {"past the series", 300, 12, 30'000'000, "10.0 blocks/s"},
      {"the last digit rounds", 2, 1000, 3'000'000, "0.7 blocks/s, 24 min 57 s left"},
  };
  for (const PaceCase& c : cases)
    EXPECT_EQ(logger::ReadoutPaceText(c.done, c.expected, c.elapsed_us), c.text) << c.what;
}

}  // namespace
