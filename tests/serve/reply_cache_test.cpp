// The kept replies' bound: every byte an entry holds counts against it, its
// key and state as well as its reply, so many small replies stay within it.
#include "serve/reply_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr std::size_t kBound = 64 * 1024;

struct Kept {
  const char* what;
  std::size_t key, state, reply;  // bytes of each
};

class ReplyCacheBound : public testing::TestWithParam<Kept> {};

TEST_P(ReplyCacheBound, HoldsNoMoreThanItsBytesAndTheNewestAreKept) {
  const Kept& kept = GetParam();
  serve::ReplyCache cache(kBound);
  const std::string state(kept.state, 's');
  const auto key = [&](int i) { return std::to_string(i) + std::string(kept.key, 'k'); };
  constexpr int kEntries = 2000;
  for (int i = 0; i < kEntries; ++i)
    cache.Keep(key(i), state, std::make_shared<const std::string>(kept.reply, 'r'));
  int found = 0;
  for (int i = 0; i < kEntries; ++i) found += cache.Find(key(i), state) != nullptr ? 1 : 0;
  // Each entry's texts alone: no more of them than fit the bound.
  EXPECT_LE(static_cast<std::size_t>(found) * (kept.key + kept.state + kept.reply), kBound);
  EXPECT_LE(cache.Bytes(), kBound);
  EXPECT_GT(found, 0);
  EXPECT_NE(cache.Find(key(kEntries - 1), state), nullptr) << "the newest goes first";
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ReplyCacheBound,
    testing::Values(Kept{"LongKeys", 400, 20, 8}, Kept{"LongStates", 20, 400, 8},
                    Kept{"SmallReplies", 40, 40, 100}, Kept{"EmptyReplies", 24, 24, 0},
                    Kept{"LargeReplies", 40, 40, 5000}),
    [](const testing::TestParamInfo<Kept>& entry) { return entry.param.what; });

TEST(ReplyCache, AReplyOfOverAQuarterIsNotKeptAndAStateChangedIsNotGiven) {
  serve::ReplyCache cache(kBound);
  cache.Keep("big", "1", std::make_shared<const std::string>(kBound / 4 + 1, 'r'));
  EXPECT_EQ(cache.Find("big", "1"), nullptr);
  cache.Keep("small", "1", std::make_shared<const std::string>("reply"));
  EXPECT_EQ(cache.Find("small", "2"), nullptr);
  ASSERT_NE(cache.Find("small", "1"), nullptr);
  EXPECT_EQ(*cache.Find("small", "1"), "reply");
  cache.Keep("small", "2", std::make_shared<const std::string>("again"));
  EXPECT_EQ(cache.Find("small", "1"), nullptr);
  EXPECT_EQ(*cache.Find("small", "2"), "again");
}

}  // namespace
