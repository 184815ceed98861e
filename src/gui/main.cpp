// datalogger: the desktop window "Data Logger 1.1".
#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "app/form.h"
#include "archive/archive_location.h"
#include "gui/form_view.h"
#include "gui/help_menu.h"
#include "gui/qt_services.h"
#include "gui/window_memory.h"
#include "gui/window_menus.h"
#include "port/clock.h"
#include "port/port_discovery.h"
#include "port/serial_port_posix.h"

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

}  // namespace

int main(int argc, char** argv) {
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
    app::TForm1 form(services, clock, std::make_unique<port::PosixSerialPort>(), options);
    gui::FormView view(form, services);
    services.SetView(&view);
    const auto archive = archive::DefaultArchivePathFromEnvironment();
    gui::AddWindowMenus(view, archive ? QString::fromStdString(archive->string()) : QString());
    form.FindPorts();
    gui::WindowMemory memory(view);
    view.Run([&form] { form.Create(); });
    view.show();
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
