// Several record streams as one, in time order: a k-way merge by UTC time.
// Each stream keeps its own order (a series in flash order, even where its
// logger's clock was set back); records of the same time come in the order
// of their streams' first records. Every record is given once. Only the
// head record of each stream is held.
#pragma once

#include <memory>
#include <vector>

#include "formats/record_stream.h"

namespace formats {

class MergedStream final : public RecordStream {
 public:
  explicit MergedStream(std::vector<std::unique_ptr<RecordStream>> streams);
  const StreamRecord* Next() override;

 private:
  struct Head {
    RecordStream* stream;
    const StreamRecord* record;
    std::size_t rank;  // by the stream's first record
  };
  void Restore(std::size_t at);  // the heap from `at` down
  bool Before(const Head& a, const Head& b) const;

  std::vector<std::unique_ptr<RecordStream>> streams_;
  std::vector<Head> heap_;        // a min-heap on (utc, rank)
  RecordStream* last_ = nullptr;  // whose record was given last: it moves on next
};

}  // namespace formats
