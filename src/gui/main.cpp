// datalogger: the desktop window "Data Logger 1.1".
#include <QApplication>
#include <QMessageBox>

#include <exception>
#include <memory>

#include "app/form.h"
#include "gui/form_view.h"
#include "gui/qt_services.h"
#include "plotview/plot_menu.h"
#include "port/clock.h"
#include "port/serial_port_posix.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("datalogger"));
  QApplication::setDesktopFileName(QStringLiteral("datalogger"));
  try {
    port::SystemClock clock;
    gui::QtServices services;
    app::TForm1 form(services, clock, std::make_unique<port::PosixSerialPort>());
    gui::FormView view(form, services);
    services.SetView(&view);
    plotview::AddPlotMenu(view);
    view.Run([&form] { form.Create(); });
    view.show();
    const int status = QApplication::exec();
    form.Destroy();
    services.SetView(nullptr);
    return status;
  } catch (const std::exception& error) {
    // An error while the window is built: the standard error box, then the end.
    QMessageBox::critical(nullptr, QString::fromUtf8(app::kApplicationTitle),
                          QString::fromUtf8(error.what()));
    return 0;
  }
}
