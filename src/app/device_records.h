// The records of the device chosen on the bus (by the search, or a pick in
// the device list): its probe record, its logger configuration and its
// logger state, read one after the other, and the boxes the window shows
// of their outcomes.
#pragma once

#include <string>
#include <vector>

#include "link/device_link.h"
#include "logger/logger_reads.h"
#include "probe/probe_read.h"

namespace app {

struct DeviceRecords {
  probe::TProbeRead probe;
  logger::TLoggerConfigRead config;
  logger::TLoggerStateRead state;
};

// "RE", "DR", "DI" of the device at the link's address; a record that does
// not come does not keep the next from being read.
DeviceRecords ReadDeviceRecords(devlink::TDeviceLink& link);

// The boxes of their outcomes, in order: each record that came without
// giving one its own ("Memory error - try later"), then a dead line told
// once, not once a record (the box of silence, or of a gone line).
std::vector<std::string> DeviceRecordBoxes(const DeviceRecords& records, int address,
                                           const std::string& port_name);

}  // namespace app
