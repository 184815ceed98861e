/*
 * Builds the record a simulated probe starts with and installs the handlers that let a SimDevice
 * answer the probe and one-wire commands. The handlers work on the probe of the device passed to
 * them, so a test can change a text or the sensor list between two requests and the next reply
 * shows it. Reading commands send a reply; setting commands store the payload or count the call
 * and send nothing. "1W" rewinds the sensor position that "1S" moves on, so a new search has to
 * begin with it.
 */
#include "sim/sim_probe.h"

#include "sim/sim_device.h"

namespace sim {

probe::TProbeConfigImage SimProbe::DefaultRecord() {
  probe::ProbeFields fields{};
  // u8, u16 and coefficient values in record order, one list per kind.
  const std::vector<std::int32_t> u8s{3,   100, 16,  8, 50, 2, 1, 130, 130, 130, 130, 130, 130,
                                      130, 130, 120, 3, 3,  3, 3, 3,   3,   3,   3,   2,   40};
  const std::vector<std::int32_t> u16s{1200, 1100, 300,  2500, 2600, 450,  460,  470,  480,
                                       490,  500,  510,  520,  3000, 3010, 3020, 3030, 3040,
                                       3050, 3060, 3070, 1250, 1150, 320,  2550, 2650};
  const std::vector<probe::PackedCoefficient> coefs{
      {12345, -5}, {-2200, -4}, {98765, -7}, {1, -2},     {-1048575, -8}, {275, -3}, {-40, -2},
      {3100, -4},  {15, -3},    {54321, -6}, {-1200, -4}, {777, -5},      {0, -9},   {4242, -5}};
  std::size_t u8 = 0, u16 = 0, coef = 0;
  const std::array<std::int32_t, 5> masks{0x81, 0x0F, 0xFF, 0x03, 0x30};
  std::size_t mask = 0;
  // Walks the fields in record order and takes the next value from the list of the field's kind,
  // so the lists must stay in step with kProbeFieldKinds. A list that is too short makes at()
  // throw instead of shifting later values.
  for (std::size_t i = 0; i < probe::kProbeFieldCount; ++i) {
    switch (probe::kProbeFieldKinds[i]) {
      case probe::FieldKind::u8: fields[i].value = u8s.at(u8++); break;
      case probe::FieldKind::u16: fields[i].value = u16s.at(u16++); break;
      case probe::FieldKind::mask: fields[i].value = masks.at(mask++); break;
      case probe::FieldKind::coef: {
        const auto& c = coefs.at(coef++);
        fields[i] = {c.mantissa, c.exponent};
        break;
      }
    }
  }
  return probe::EncodeProbeFields(fields);
}

void RegisterProbeCommands(SimDevice& device) {
  auto reply = [](std::string SimProbe::*text) {
    return [text](SimDevice& d, const SimFrame& f, SimResponder& out) {
      d.Reply(out, f, d.probe.*text);
    };
  };
  auto keep = [](std::string SimProbe::*field) {
    return [field](SimDevice& d, const SimFrame& f, SimResponder&) { d.probe.*field = f.payload; };
  };
  device.handlers["RE"] = [](SimDevice& d, const SimFrame& f, SimResponder& out) {
    d.Reply(out, f, probe::ProbeImageText(d.probe.record));
  };
  // A payload that does not parse leaves the stored record as it was and shows up in the reject
  // count alone.
  device.handlers["SA"] = [](SimDevice& d, const SimFrame& f, SimResponder&) {
    if (auto record = probe::ProbeImageFromText(f.payload)) {
      d.probe.record = *record;
    } else {
      ++d.probe.rejected_records;
    }
  };
  device.handlers["SQ"] = keep(&SimProbe::pll_div);
  device.handlers["SR"] = keep(&SimProbe::channel_mask);
  device.handlers["SC"] = keep(&SimProbe::aux);
  device.handlers["SO"] = [](SimDevice& d, const SimFrame&, SimResponder&) {
    ++d.probe.power_commands;
  };
  device.handlers["1W"] = [](SimDevice& d, const SimFrame&, SimResponder&) {
    d.probe.next_sensor = 0;
  };
  device.handlers["1S"] = [](SimDevice& d, const SimFrame& f, SimResponder& out) {
    // After the last sensor the search answers with an erased code.
    SimProbe& p = d.probe;
    // The position stops at the end of the list, so further requests keep getting sixteen F
    // characters until "1W" rewinds it.
    d.Reply(out, f,
            p.next_sensor < p.sensors.size() ? p.sensors[p.next_sensor++] : std::string(16, 'F'));
  };
  device.handlers["RF"] = reply(&SimProbe::counter);
  device.handlers["W"] = reply(&SimProbe::version);
  device.handlers["RH"] = reply(&SimProbe::channel_cfg);
}

}  // namespace sim
