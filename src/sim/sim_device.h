// A simulated device on the bus: a data logger with its TDR probe, its
// one-wire sensors and its bootloader, answering frames as the hardware
// does. Tests put it behind the in-memory line; datalogger-sim behind a
// pseudo-terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "sim/field_site.h"
#include "sim/sim_bootloader.h"
#include "sim/sim_flash.h"
#include "sim/sim_logger.h"
#include "sim/sim_probe.h"

namespace sim {

// One request as the device received it.
struct SimFrame {
  std::uint8_t address = 0;
  std::string letters;
  std::string payload;
  std::int64_t arrival_us = 0;  // when its last byte arrived
};

// Where a device's answer goes: the in-memory line or the pseudo-terminal.
class SimResponder {
 public:
  virtual ~SimResponder() = default;
  // Sends `bytes`, the first of them not before `at_us`.
  virtual void Send(const std::string& bytes, std::int64_t at_us) = 0;
};

// Faults to put on the line, for trying what the program does with them.
struct SimFaults {
  bool silent = false;       // answers nothing
  std::size_t short_by = 0;  // every reply this many bytes short
};

class SimDevice {
 public:
  using Handler = std::function<void(SimDevice&, const SimFrame&, SimResponder&)>;
  // Bytes received while the device takes raw input (the bootloader's
  // download); set and cleared by the handlers.
  using RawReceiver = std::function<void(SimDevice&, std::uint8_t, std::int64_t, SimResponder&)>;
  // The line went quiet after the raw bytes received so far (the last of
  // them arrived at the given time): a write of the program has ended.
  using RawPause = std::function<void(SimDevice&, std::int64_t, SimResponder&)>;

  SimDevice(std::uint8_t address, std::string entry);

  // True when the frame was for this device and it knows the command. The
  // logger first works up to the frame's arrival (RunUntil).
  bool Handle(const SimFrame& frame, SimResponder& out);
  // Lets the logger work up to `at_us`: while it is recording, it appends a
  // record of the field site's values to its newest series at every
  // multiple of its interval that its clock has passed since it last looked.
  void RunUntil(std::int64_t at_us);
  // Answers `frame` after the device's answer delay, with the faults applied.
  void Reply(SimResponder& out, const SimFrame& frame, std::string bytes);

  std::uint8_t address;
  std::string entry;  // the 8 characters of its search answer
  std::int64_t answer_delay_us = 2000;
  SimFaults faults;
  SimLogger logger;
  SimFlash flash;
  SimProbe probe;
  SimBootloader bootloader;
  FieldSite site;  // what the logger's channels measure
  std::map<std::string, Handler> handlers;
  RawReceiver raw;
  RawPause raw_pause;
};

// Each area registers its commands (sim_logger.cpp, sim_flash.cpp,
// sim_probe.cpp, sim_bootloader.cpp).
void RegisterLoggerCommands(SimDevice& device);
void RegisterFlashCommands(SimDevice& device);
void RegisterProbeCommands(SimDevice& device);
void RegisterBootloaderCommands(SimDevice& device);

}  // namespace sim
