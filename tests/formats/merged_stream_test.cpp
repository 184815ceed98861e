// The merge of several series' streams: time order across them, each
// stream's own order kept, ties in the order of the streams' first records,
// every record once.
#include "formats/merged_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "record_fixture.h"

namespace {

using formats_test::HeldRecord;
using formats_test::HeldStream;

// A stream of records of logger `tag` at the given UTC times; a record's
// count numbers it within its stream.
std::unique_ptr<formats::RecordStream> StreamAt(std::size_t tag,
                                                const std::vector<std::int64_t>& times) {
  std::vector<HeldRecord> records;
  for (std::size_t i = 0; i < times.size(); ++i)
    records.push_back({tag, times[i], static_cast<std::uint32_t>(i), {}});
  return std::make_unique<HeldStream>(std::move(records));
}

// "tag.count" of every record the merge gives.
std::vector<std::string> Merged(const std::vector<std::vector<std::int64_t>>& streams) {
  std::vector<std::unique_ptr<formats::RecordStream>> inputs;
  for (std::size_t s = 0; s < streams.size(); ++s) inputs.push_back(StreamAt(s, streams[s]));
  formats::MergedStream merged(std::move(inputs));
  std::vector<std::string> given;
  while (const formats::StreamRecord* record = merged.Next())
    given.push_back(std::to_string(record->logger) + "." + std::to_string(record->count));
  return given;
}

TEST(MergedStream, GivesEveryRecordOnceInTimeOrder) {
  const struct {
    const char* name;
    std::vector<std::vector<std::int64_t>> streams;
    std::vector<std::string> expected;
  } cases[] = {
      {"overlapping", {{10, 30, 50}, {20, 40}}, {"0.0", "1.0", "0.1", "1.1", "0.2"}},
      {"one after the other", {{40, 50}, {10, 20}}, {"1.0", "1.1", "0.0", "0.1"}},
      // Equal times go by the streams' first records: stream 1 starts first.
      {"ties", {{20, 30}, {10, 20, 30}}, {"1.0", "1.1", "0.0", "1.2", "0.1"}},
      {"equal first records: the streams' order", {{10, 20}, {10}}, {"0.0", "1.0", "0.1"}},
      // A clock set back: the stream keeps its own order.
      {"a stream back in time", {{10, 50, 20}, {30}}, {"0.0", "1.0", "0.1", "0.2"}},
      {"empty streams", {{}, {5}, {}}, {"1.0"}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Merged(c.streams), c.expected);
  }
}

}  // namespace
