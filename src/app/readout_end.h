// A series' readout as the window runs it, for its handler and the command
// line alike: the request, the gauge's steps and pace, and the boxes that
// end it (why it stopped short, the file by its full path).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/device_link.h"
#include "logger/flash_readout.h"
#include "logger/readout_file.h"
#include "logger/recorded_series.h"

namespace app {

// The cause of a readout's stop in the operator's words ("no answer from
// address 254", "the line is gone", "a short block: 120 of 512
// characters", "a bad character in the block"); "" for a readout that was
// not stopped by the line (done, cancelled, the file).
std::string ReadoutStopCause(const logger::TReadoutResult& result, int address,
                             std::uint32_t last_read);

// `path` from the root, as the operator can find it again whatever the
// current folder becomes; as it is when it cannot be made so.
std::string FullPath(const std::string& path);

// From the series' first sector on, through the newer series, to the end
// mark.
logger::TReadoutRequest SeriesRequest(const logger::TRecordedSeries& series);

// The box of a measurement file that cannot be created at `blocked`.
std::string CannotCreateText(const std::string& blocked);

// The gauge of a running readout: one step a block, up to the series'
// blocks and one, and the pace ("12.3 blocks/s, 4 min 10 s left").
class ReadoutGauge {
 public:
  ReadoutGauge(std::size_t expected_blocks, std::int64_t started_us);
  // The step of the block requested at `now_us`.
  void Step(std::int64_t now_us);
  long Value() const { return value_; }
  long Max() const { return max_; }
  const std::string& Pace() const { return pace_; }

 private:
  std::size_t expected_;
  std::int64_t started_us_;
  std::size_t requested_ = 0;
  long value_ = 0;
  long max_;
  std::string pace_;
};

// The boxes that end a readout, once its file (`end`, by its path from the
// readout's folder) has its name: a failed one keeps the system's own "read
// error" and then tells where it stopped and why.
std::vector<std::string> EndMessages(const logger::TFileReadout& done, const logger::TFileEnd& end,
                                     const devlink::TDeviceLink& link);

// What the operator does next after an end box of a failed or cancelled
// readout (`box`, one of EndMessages' texts), for the window to add below
// the box's own words; "" for the others.
std::string EndAdvice(const std::string& box);

}  // namespace app
