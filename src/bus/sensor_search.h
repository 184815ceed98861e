// The one-wire search behind a device: "1W" starts it, then each "1S"
// brings one sensor code until a reply is no code.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "link/device_link.h"
#include "link/outcome.h"
#include "link/timed_read.h"

namespace bus {

struct TSensorSearch {
  std::vector<std::string> Codes;  // in the order they came
  // no_answer when the last "1S" got not one byte (line_gone when the port
  // found the line gone), else ok.
  devlink::Outcome Status = devlink::Outcome::no_answer;
  devlink::TExchangeCounts Counts;  // of the last "1S"
  bool AtLimit = false;             // it stopped at its count limit
};

// Four times what the logger's 16 sensor fields can use: a line that keeps
// answering beyond it ends the search.
inline constexpr std::size_t kMaxSensorCodes = 64;

// Searches the sensors behind the device at the link's address, at most
// `limit` codes (a line that keeps answering, an adapter echoing the
// requests, ends there).
TSensorSearch SearchSensors(devlink::TDeviceLink& link, std::size_t limit);

}  // namespace bus
