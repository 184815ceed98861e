// The device link alone, without the window: opened on the in-memory line
// with a simulated device at address 254 and a virtual clock, for the
// exchanges of the domain layers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "link/device_link.h"
#include "port/clock.h"
#include "port/memory_port.h"
#include "sim/sim_bus.h"

namespace testing_support {

struct LinkFixture {
  LinkFixture() : device(bus.AddDevice(254, "T12345FE")), link(MakePort(), clock) {
    link.Open(kPath, devlink::kStartupTimeouts);
    port->ClearEvents();
  }

  // The payloads of the frames with `letters` the device received.
  std::vector<std::string> Payloads(const std::string& letters) const {
    std::vector<std::string> payloads;
    for (const auto& frame : bus.frames())
      if (frame.letters == letters) payloads.push_back(frame.payload);
    return payloads;
  }

  static constexpr const char* kPath = "/dev/test-link";
  port::VirtualClock clock;
  port::MemoryLine line{clock};
  sim::SimBus bus;
  sim::SimDevice& device;
  port::MemoryPort* port = nullptr;  // set while `link` is made
  devlink::TDeviceLink link;

 private:
  std::unique_ptr<port::SerialPort> MakePort() {
    auto memory_port = std::make_unique<port::MemoryPort>(line, &bus, kPath);
    port = memory_port.get();
    return memory_port;
  }
};

}  // namespace testing_support
