#include "app/device_records.h"

#include "app/outcome_text.h"

namespace app {
namespace {

bool Silent(devlink::Outcome outcome) {
  return outcome == devlink::Outcome::no_answer || outcome == devlink::Outcome::line_gone;
}

}  // namespace

DeviceRecords ReadDeviceRecords(devlink::TDeviceLink& link) {
  DeviceRecords records;
  records.probe = probe::ReadProbeImage(link);
  records.config = logger::ReadLoggerConfig(link);
  records.state = logger::ReadLoggerState(link);
  return records;
}

std::vector<std::string> DeviceRecordBoxes(const DeviceRecords& records, int address,
                                           const std::string& port_name) {
  std::vector<std::string> boxes;
  auto add = [&](const std::string& box) {
    if (!box.empty()) boxes.push_back(box);
  };
  const devlink::Outcome outcomes[] = {records.probe.Status, records.config.Status,
                                       records.state.Status};
  if (!Silent(outcomes[0])) add(ProbeRecordBox(outcomes[0], address, port_name));
  for (const devlink::Outcome outcome : {outcomes[1], outcomes[2]})
    if (!Silent(outcome)) add(BoxOf(outcome, address, port_name));
  for (const devlink::Outcome outcome : outcomes) {
    if (Silent(outcome)) {
      add(BoxOf(outcome, address, port_name));
      break;
    }
  }
  return boxes;
}

}  // namespace app
