// The bucket picks the slow and plain way, for the tests to hold the
// picker against: every record of a bucket compared with every other.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "serve/record_buckets.h"

namespace serve_test {

// For each bucket, in time order: the records that are its first, its last,
// the first record of the lowest or highest value of a channel, the first
// with an error code in a channel, or the first whose value in a channel
// has a quality flag besides error_code.
inline std::vector<serve::Reading> BruteForcePicks(const std::vector<serve::Reading>& all,
                                                   const serve::BucketGrid& grid) {
  std::map<std::int64_t, std::vector<std::size_t>> buckets;
  for (std::size_t i = 0; i < all.size(); ++i) buckets[grid.BucketOf(all[i].time)].push_back(i);
  std::vector<serve::Reading> picked;
  for (const auto& [bucket, members] : buckets) {
    std::set<std::size_t> keep = {members.front(), members.back()};
    for (std::size_t c = 0; c < all[members.front()].values.size(); ++c) {
      std::optional<std::size_t> low, high, error, flagged;
      for (const std::size_t i : members) {
        if (!error && !all[i].errors[c].empty()) error = i;
        const quality::Flags flags = c < all[i].flags.size() ? all[i].flags[c] : 0;
        if (!flagged && (flags & ~quality::BitOf(quality::Flag::error_code)) != 0) flagged = i;
        const auto& v = all[i].values[c];
        if (!v) continue;
        bool lowest = true, highest = true;
        for (const std::size_t j : members) {
          const auto& w = all[j].values[c];
          if (!w) continue;
          if (*w < *v || (*w == *v && j < i)) lowest = false;
          if (*w > *v || (*w == *v && j < i)) highest = false;
        }
        if (lowest) low = i;
        if (highest) high = i;
      }
      for (const auto& one : {low, high, error, flagged})
        if (one) keep.insert(*one);
    }
    for (const std::size_t i : keep) picked.push_back(all[i]);
  }
  return picked;
}

}  // namespace serve_test
