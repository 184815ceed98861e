#include "cli/subcommand_run.h"

#include "port/line_port.h"

namespace cli {
namespace {

// The form after its start-up, before its loop watches its timer.
app::TForm1& Started(app::TForm1& form, bool find_ports) {
  if (find_ports) form.FindPorts();
  form.Create();
  return form;
}

}  // namespace

StartedWindow::StartedWindow(const LineParts& parts, port::Clock& clock, std::ostream* boxes,
                             bool find_ports)
    : services(boxes),
      form(services, clock, std::make_unique<port::LinePort>(), FormOptionsOf(parts)),
      loop(Started(form, find_ports), clock) {}

StartedWindow::~StartedWindow() { form.Destroy(); }

SubcommandTable AllSubcommands() {
  SubcommandTable table;
  AddLoggerSubcommands(table);
  AddFlashSubcommands(table);
  AddBusSubcommands(table);
  AddFirmwareSubcommands(table);
  AddArchiveSubcommands(table);
  AddFlagSubcommands(table);
  AddStatusSubcommands(table);
  AddSyncSubcommands(table);
  AddCollectSubcommands(table);
  AddPlotSubcommands(table);
  AddPortsSubcommands(table);
  AddServeSubcommands(table);
  return table;
}

int RunSubcommand(const Subcommand& command, const std::vector<std::string>& args,
                  PlainSession& session, const WindowMaker& window) {
  if (const auto* plain = std::get_if<PlainRun>(&command.run)) return (*plain)(session, args);
  const std::unique_ptr<StartedWindow> started = window();
  Session on_line{started->form,   started->services, started->loop,
                  session.out,     session.err,       session.progress_to_terminal,
                  session.terminal};
  return std::get<LineRun>(command.run)(on_line, args);
}

}  // namespace cli
