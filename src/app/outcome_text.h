// What the operator is told of an exchange's outcome: one row per outcome,
// in the words of each place that tells it.
#pragma once

#include <string>
#include <string_view>

#include "link/outcome.h"

namespace app {

struct OutcomeText {
  devlink::Outcome outcome;
  // After a record's name in a list of what was not read: "(no answer)".
  std::string_view note;
  // A sentence of its own about the logger's reply.
  std::string_view sentence;
  // The window's box for a record that did not come ("" for none; the box
  // of silence names the address and the port, msg::NoAnswer, and that of a
  // gone line the port, msg::PortNotOpen).
  std::string_view box;
};

// The row of `outcome`.
const OutcomeText& TextOf(devlink::Outcome outcome);

// The box the window shows for `outcome` of an exchange with the device at
// `address` on `port_name` (the box of silence names both, that of a gone
// line the port); "" for none.
// The command line shows the same box on standard error.
std::string BoxOf(devlink::Outcome outcome, int address, const std::string& port_name);
// The box of a probe record's read: any reply that gave no record is the
// page's "Memory error - try later"; silence and a gone line as BoxOf.
std::string ProbeRecordBox(devlink::Outcome outcome, int address, const std::string& port_name);

}  // namespace app
