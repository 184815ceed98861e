// datalogger-window-shot: takes the pictures of the window for the docs.
// It runs the real window, with its full menu bar, on the port com5 (the
// simulator links it), does what an operator does first (search the
// devices, read the newest series from the flash), answers every box with
// its default button and saves the window as a PNG; with a second file,
// also the window with its service area revealed, on the service page;
// with three more, the window after "Sync all devices on the bus" with the
// sync's dialog over it, the dialog "Series in the archive" and the plot
// window of the newest series in the archive. --maximized M.png adds the
// window at the size of the whole screen.
//
//   datalogger-window-shot [--archive A] [--maximized M.png] WINDOW.png
//                          [SERVICE.png [SYNC.png SERIES.png PLOT.png]]
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/archive_open.h"
#include "app/form.h"
#include "exports/shown_time.h"
#include "gui/form_view.h"
#include "gui/qt_services.h"
#include "gui/window_menus.h"
#include "logger/clock.h"
#include "plotview/plot_window.h"
#include "port/clock.h"
#include "port/line_port.h"

namespace {

// The PC's clock of the pictures: it shows the time the simulated logger's
// clock was started at and runs at its rate, so the window compares two
// clocks of the same day instead of a demo from 2006 with today.
class PictureClock final : public port::Clock {
 public:
  PictureClock(std::int64_t start_seconds, double rate)
      : start_seconds_(start_seconds), rate_(rate), origin_us_(system_.MonotonicUs()) {}
  port::LocalDateTime LocalNow() const override {
    const double elapsed_s = static_cast<double>(system_.MonotonicUs() - origin_us_) / 1e6;
    return logger::CalendarFields(static_cast<logger::SecondsSince2000>(
        start_seconds_ + static_cast<std::int64_t>(elapsed_s * rate_)));
  }
  std::int64_t MonotonicUs() const override { return system_.MonotonicUs(); }
  void SleepUs(std::int64_t duration_us) override { system_.SleepUs(duration_us); }

 private:
  port::SystemClock system_;
  std::int64_t start_seconds_;
  double rate_;
  std::int64_t origin_us_;
};

void Pass(int ms) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Click(gui::FormView& view, const char* name) {
  if (auto* button = qobject_cast<QAbstractButton*>(view.Widget(name))) button->click();
}

bool Trigger(gui::FormView& view, const char* action) {
  auto* found = view.findChild<QAction*>(QString::fromLatin1(action));
  if (found == nullptr) return false;
  found->trigger();
  return true;
}

// The window with `dialog` over it at `at`, drawn in a plain frame with
// its title (there is no window manager under Xvfb to draw one).
QImage WindowWithDialog(gui::FormView& view, QDialog& dialog, QPoint at) {
  QImage picture = view.grab().toImage();
  const QPixmap inner = dialog.grab();
  const int title_height = QFontMetrics(dialog.font()).height() + 8;
  const QRect frame(at, QSize(inner.width() + 2, inner.height() + title_height + 2));
  QPainter painter(&picture);
  painter.fillRect(frame.translated(4, 4), QColor(0, 0, 0, 60));
  painter.fillRect(frame, QColor(0x3b, 0x5f, 0x8f));
  painter.setPen(Qt::white);
  painter.setFont(dialog.font());
  painter.drawText(QRect(frame.left() + 8, frame.top(), frame.width() - 16, title_height),
                   Qt::AlignVCenter | Qt::AlignLeft, dialog.windowTitle());
  painter.drawPixmap(frame.left() + 1, frame.top() + title_height + 1, inner);
  return picture;
}

// The sync of every logger, the series table and the plot of the newest
// series; false if a picture was not saved.
bool ShootArchive(gui::FormView& view, const char* sync_png, const char* series_png,
                  const char* plot_png) {
  if (!Trigger(view, "SyncBus")) return false;
  auto* sync = view.findChild<QDialog*>(QStringLiteral("ArchiveSync"));
  if (sync == nullptr) return false;
  sync->resize(520, 230);
  Pass(500);
  // Over the lower part of the window, as a dialog opens over its parent.
  bool saved =
      WindowWithDialog(view, *sync, QPoint(50, 190)).save(QString::fromLocal8Bit(sync_png));
  sync->close();

  if (!Trigger(view, "ArchiveSeries")) return false;
  auto* series = view.findChild<QDialog*>(QStringLiteral("SeriesInArchive"));
  if (series == nullptr) return false;
  Pass(500);
  saved = series->grab().save(QString::fromLocal8Bit(series_png)) && saved;
  // The newest series is the one chosen.
  if (auto* plot = series->findChild<QPushButton*>(QStringLiteral("PlotSeries"))) plot->click();
  plotview::PlotWindow* window = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<plotview::PlotWindow*>(top)) window = found;
  if (window == nullptr) return false;
  Pass(1500);
  saved = window->grab().save(QString::fromLocal8Bit(plot_png)) && saved;
  window->close();
  series->close();
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const char*> files;
  const char* maximized_png = nullptr;
  std::string archive;
  std::optional<port::LocalDateTime> pc_time;
  double pc_rate = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--archive" && i + 1 < argc)
      archive = argv[++i];
    else if (word == "--pc-time" && i + 1 < argc)
      pc_time = exports::ParseIsoTime(argv[++i]);
    else if (word == "--maximized" && i + 1 < argc)
      maximized_png = argv[++i];
    else if (word == "--pc-rate" && i + 1 < argc)
      pc_rate = std::strtod(argv[++i], nullptr);
    else
      files.push_back(argv[i]);
  }
  if (files.size() != 1 && files.size() != 2 && files.size() != 5) {
    std::fprintf(stderr,
                 "usage: datalogger-window-shot [--archive A] [--pc-time T --pc-rate X] "
                 "[--maximized M.png] WINDOW.png "
                 "[SERVICE.png [SYNC.png SERIES.png "
                 "PLOT.png]]\n");
    return 2;
  }
  QApplication application(argc, argv);
  if (archive.empty()) archive = app::ArchiveLocation(std::nullopt).value_or("");
  std::unique_ptr<port::Clock> clock = std::make_unique<port::SystemClock>();
  if (pc_time) clock = std::make_unique<PictureClock>(logger::CalendarSeconds(*pc_time), pc_rate);
  gui::QtServices services;
  app::FormOptions options;
  options.archive = archive;
  app::TForm1 form(services, *clock, std::make_unique<port::LinePort>(), options);
  gui::FormView view(form, services);
  services.SetView(&view);
  gui::AddWindowMenus(view);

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
  bool saved = view.grab().save(QString::fromLocal8Bit(files[0]));
  if (maximized_png != nullptr) {
    // Without a window manager under Xvfb, maximised is the screen's size.
    const QSize before = view.size();
    view.resize(view.screen()->availableGeometry().size());
    Pass(500);
    saved = view.grab().save(QString::fromLocal8Bit(maximized_png)) && saved;
    view.resize(before);
    Pass(300);
  }
  if (files.size() >= 2) {
    // Service staff's view: the chord reveals the service area, and its
    // notebook page is opened.
    view.SetServiceAreaShown(true);
    auto* notebook = qobject_cast<QTabWidget*>(view.Widget("TabbedNotebook1"));
    emit notebook->tabBarClicked(1);
    notebook->setCurrentIndex(1);
    Pass(500);
    saved = view.grab().save(QString::fromLocal8Bit(files[1])) && saved;
    view.SetServiceAreaShown(false);
    Pass(300);
  }
  if (files.size() == 5) {
    const bool archive_saved = ShootArchive(view, files[2], files[3], files[4]);
    if (!archive_saved)
      std::fprintf(stderr, "datalogger-window-shot: the archive's pictures were not all taken\n");
    saved = archive_saved && saved;
  }
  form.Destroy();
  services.SetView(nullptr);
  return saved ? 0 : 1;
}
