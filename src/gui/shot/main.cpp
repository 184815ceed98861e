// datalogger-window-shot: takes the picture of the window for the docs.
// It runs the real window on the port com5 (the simulator links it), does
// what an operator does first (search the devices, read the newest series
// from the flash), answers every box with its default button and saves
// the window as a PNG; with a second file, also the window with its
// service area revealed, on the service page.
//
//   datalogger-window-shot OUT.png [SERVICE.png]
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "app/form.h"
#include "gui/form_view.h"
#include "gui/qt_services.h"
#include "port/clock.h"
#include "port/line_port.h"

namespace {

void Pass(int ms) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Click(gui::FormView& view, const char* name) {
  if (auto* button = qobject_cast<QAbstractButton*>(view.Widget(name))) button->click();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: datalogger-window-shot OUT.png [SERVICE.png]\n");
    return 2;
  }
  QApplication application(argc, argv);
  port::SystemClock clock;
  gui::QtServices services;
  app::TForm1 form(services, clock, std::make_unique<port::LinePort>());
  gui::FormView view(form, services);
  services.SetView(&view);

  // Every box is answered after a moment, as an operator would.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      std::printf("box: %s\n", box->text().toUtf8().constData());
      box->defaultButton() != nullptr ? box->defaultButton()->click() : box->accept();
    }
  });
  answer.start(300);

  view.Run([&form] { form.Create(); });
  view.show();
  Pass(500);
  Click(view, "search");
  Pass(1500);
  Click(view, "read_data_time");
  Click(view, "read_info");
  Pass(300);
  Click(view, "read_flash");
  Pass(800);
  bool saved = view.grab().save(QString::fromLocal8Bit(argv[1]));
  if (argc == 3) {
    // Service staff's view: the chord reveals the service area, and its
    // notebook page is opened.
    view.SetServiceAreaShown(true);
    auto* notebook = qobject_cast<QTabWidget*>(view.Widget("TabbedNotebook1"));
    emit notebook->tabBarClicked(1);
    notebook->setCurrentIndex(1);
    Pass(500);
    saved = view.grab().save(QString::fromLocal8Bit(argv[2])) && saved;
  }
  form.Destroy();
  services.SetView(nullptr);
  return saved ? 0 : 1;
}
