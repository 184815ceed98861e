// datalogger: the desktop window "Data Logger 1.1".
#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/archive_open.h"
#include "app/form.h"
#include "gui/form_view.h"
#include "gui/help_menu.h"
#include "gui/interrupt_notifier.h"
#include "gui/qt_services.h"
#include "gui/window_memory.h"
#include "gui/window_menus.h"
#include "port/clock.h"
#include "port/line_port.h"
#include "port/port_discovery.h"
#include "port/port_names.h"
#include "port/write_error.h"

namespace {

// Without a display and without a platform chosen, Qt would abort; say
// what is missing instead. A platform named in QT_QPA_PLATFORM (offscreen,
// eglfs, ...) is left to Qt.
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

std::string DefaultArchive() { return app::ArchiveLocation(std::nullopt).value_or(""); }

// --help and --version answer at once, without a display, and --archive
// without its value is a usage error; nullopt to open the window.
std::optional<int> Answer(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--archive" && i + 1 == argc) {
      std::fprintf(stderr,
                   "datalogger: --archive needs a value: an SQLite file or a postgresql:// URI\n");
      return 2;
    }
    if (word == "--version") {
      std::printf("datalogger %s\n", DATALOGGER_VERSION);
      return 0;
    }
    if (word == "--help" || word == "-h") {
      std::printf(
          "usage: datalogger [--archive A] [--help] [--version]\n"
          "The window \"%s\": it opens the port com5 at start-up; the menu \"Select Com\n"
          "Port\" chooses COM1 to COM8. Port names are links in %s.\n"
          "The menu \"Archive\" syncs the loggers into the archive A (an SQLite file or a\n"
          "postgresql:// URI; by default %s).\n"
          "Without a display, datalogger-cli does the same jobs.\n",
          app::kApplicationTitle, port::PortNameMap::DefaultFolder().c_str(),
          DefaultArchive().empty() ? "none: neither XDG_DATA_HOME nor HOME is set"
                                   : DefaultArchive().c_str());
      return 0;
    }
  }
  return std::nullopt;
}

// The archive of --archive A (the last one given), else the one the
// window chose last, else the default one; "" without any.
std::string ArchiveLocation(int argc, char** argv) {
  std::string location = gui::KeptArchive().value_or(DefaultArchive());
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string_view(argv[i]) == "--archive") location = argv[++i];
  return location;
}

}  // namespace

int main(int argc, char** argv) {
  port::IgnoreFileSizeSignal();
  if (const auto status = Answer(argc, argv)) return *status;
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "datalogger: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are "
                 "not set).\nRun it in a desktop session, or use datalogger-cli without one.\n");
    return 1;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("datalogger"));
  QApplication::setOrganizationName(QStringLiteral("datalogger"));
  QApplication::setApplicationVersion(gui::ProgramVersion());
  QApplication::setDesktopFileName(QStringLiteral("datalogger"));
  try {
    port::SystemClock clock;
    gui::QtServices services;
    app::FormOptions options;
    options.port_search = port::DiscoveryRootsFromEnvironment();
    options.archive = ArchiveLocation(argc, argv);
    options.station_file = gui::KeptStationFile().value_or("");
    app::TForm1 form(services, clock, std::make_unique<port::LinePort>(), options);
    gui::FormView view(form, services);
    services.SetView(&view);
    gui::AddWindowMenus(view);
    form.FindPorts();
    gui::WindowMemory memory(view);
    // SIGINT and SIGTERM stop a readout and end the loop; the port is
    // closed below, as after the window's close. The status is 128 + the
    // signal's number.
    gui::InterruptNotifier interrupts([&view](int signal_number) {
      view.RequestStop();
      QApplication::exit(128 + signal_number);
    });
    view.Start();
    const int status = QApplication::exec();
    form.Destroy();
    memory.Save();
    services.SetView(nullptr);
    return status;
  } catch (const std::exception& error) {
    // An error while the window is built: the standard error box, then the end.
    QMessageBox::critical(nullptr, QString::fromUtf8(app::kApplicationTitle),
                          QString::fromUtf8(error.what()));
    return 0;
  }
}
