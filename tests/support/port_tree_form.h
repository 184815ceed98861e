// A started window model on a machine with a fake /dev and /sys: an FTDI
// adapter (by-id link and sysfs) and a UART. The in-memory line answers at
// the adapter's by-id link; port names come from a folder of the tree.
#pragma once

#include <memory>
#include <string>

#include "app/form.h"
#include "port/clock.h"
#include "port/memory_port.h"
#include "sim/sim_bus.h"
#include "support/fake_port_tree.h"
#include "support/form_fixture.h"

namespace testing_support {

inline constexpr const char* kAdapterById = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

struct PortTreeForm {
  PortTreeForm() {
    tree.Node("ttyUSB0");
    adapter = tree.ById(kAdapterById, "ttyUSB0");
    tree.UsbDevice("ttyUSB0", 2, "FTDI", "FT232R USB UART", "A50285BI");
    tree.Uart(0, "4", "0x3F8");
    device = &bus.AddDevice(254, "T12345FE");
    Restart();
  }
  // A new window model on the same machine, as the next run of the program
  // (not yet created).
  void Restart() {
    form.reset();
    auto memory_port = std::make_unique<port::MemoryPort>(line, &bus, adapter);
    port = memory_port.get();
    app::FormOptions options;
    options.port_names = port::PortNameMap(PortsFolder());
    options.port_search = tree.Roots();
    form = std::make_unique<app::TForm1>(services, clock, std::move(memory_port), options);
  }
  std::filesystem::path PortsFolder() const { return tree.Dev().parent_path() / "ports"; }

  FakePortTree tree;
  std::string adapter;  // the by-id link, where the line answers
  port::VirtualClock clock;
  port::MemoryLine line{clock};
  sim::SimBus bus;
  sim::SimDevice* device = nullptr;
  RecordingServices services;
  port::MemoryPort* port = nullptr;
  std::unique_ptr<app::TForm1> form;
};

}  // namespace testing_support
