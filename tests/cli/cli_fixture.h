// The subcommands on the window model, with simulated devices on the
// in-memory line and a virtual clock.
#pragma once

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/subcommands.h"
#include "support/form_fixture.h"
#include "support/temp_dir.h"

namespace testing_support {

struct CliFixture {
  CliFixture() {
    device = &bus.AddDevice(254, "T12345FE");
    app::FormOptions options;
    options.startup_device = kTestDevice;
    auto memory_port = std::make_unique<port::MemoryPort>(line, &bus, kTestDevice);
    port = memory_port.get();
    form = std::make_unique<app::TForm1>(services, clock, std::move(memory_port), options);
    form->Create();
    port->ClearEvents();
    loop = std::make_unique<cli::EventLoop>(*form, clock);
    cli::AddLoggerSubcommands(table);
    cli::AddFlashSubcommands(table);
    cli::AddBusSubcommands(table);
    cli::AddFirmwareSubcommands(table);
  }
  int Run(const std::string& name, const std::vector<std::string>& args,
          bool progress_to_terminal = false) {
    cli::Session session{*form, services, *loop, out, err, progress_to_terminal};
    session.terminal = terminal;
    return std::get<cli::LineRun>(table.at(name).run)(session, args);
  }

  TempCurrentDir dir;  // files the subcommands write land here
  port::VirtualClock clock;
  port::MemoryLine line{clock};
  sim::SimBus bus;
  sim::SimDevice* device = nullptr;
  port::MemoryPort* port = nullptr;
  std::ostringstream out;
  std::ostringstream err;
  // The stop of a running readout, as an interrupt gives it; never when empty.
  std::function<bool()> stop;
  cli::CliServices services{&err, [this] { return stop && stop(); }};
  std::unique_ptr<app::TForm1> form;
  std::unique_ptr<cli::EventLoop> loop;
  cli::SubcommandTable table;
  std::istream* terminal = nullptr;  // where questions are answered
};

}  // namespace testing_support
