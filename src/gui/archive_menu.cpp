#include "gui/archive_menu.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "app/form.h"
#include "app/window_texts.h"
#include "gui/form_view.h"
#include "gui/series_dialog.h"
#include "gui/station_dialog.h"
#include "gui/status_dialog.h"
#include "gui/sync_dialog.h"
#include "gui/window_memory.h"

namespace gui {
namespace {

// The archive's windows still open show the archive they were opened on:
// they close, and the table of the series opens again on the new one.
void ShowArchiveAnew(FormView& view) {
  bool series_open = false;
  for (const char* name : {"SeriesInArchive", "StationStatus"}) {
    auto* open = view.findChild<QDialog*>(QString::fromLatin1(name));
    if (open == nullptr) continue;
    series_open = series_open || open->objectName() == QLatin1String("SeriesInArchive");
    open->setObjectName(QString());
    open->close();
    open->deleteLater();
  }
  if (series_open) ShowArchiveSeries(view);
}

// Archive > Open archive...: an archive file, new or one there is; it is
// the archive from now on and at the next start.
void OpenAnotherArchive(FormView& view) {
  if (view.HandlerRunning()) return;
  QFileDialog chooser(&view, QObject::tr("Open archive"), QDir::currentPath());
  chooser.setObjectName(QStringLiteral("OpenArchiveFile"));
  // A new file is an archive as good as one there is: nothing is overwritten.
  chooser.setAcceptMode(QFileDialog::AcceptSave);
  chooser.setFileMode(QFileDialog::AnyFile);
  chooser.setOption(QFileDialog::DontConfirmOverwrite);
  chooser.setNameFilters({QObject::tr("archive (*.sqlite)"), QObject::tr("all files (*)")});
  chooser.setDefaultSuffix(QStringLiteral("sqlite"));
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
  const QString chosen = chooser.selectedFiles().front();
  QDir::setCurrent(QFileInfo(chosen).absolutePath());
  const std::string location = QFile::encodeName(chosen).toStdString();
  if (const std::optional<std::string> failure = view.Form().OpenArchive(location)) {
    QMessageBox::warning(&view, QString::fromUtf8(app::kApplicationTitle),
                         QString::fromUtf8(*failure));
    return;
  }
  KeepArchive(location);
  ShowArchiveAnew(view);
}

}  // namespace

QMenu* AddArchiveMenu(FormView& view) {
  QMenu* menu = view.menuBar()->addMenu(QObject::tr("Arch&ive"));
  QAction* logger = menu->addAction(QObject::tr("&Sync logger"));
  logger->setObjectName(QStringLiteral("SyncLogger"));
  logger->setStatusTip(
      QObject::tr("collect what the logger at the current address holds and the archive does not"));
  QAction* bus = menu->addAction(QObject::tr("Sync &all devices on the bus"));
  bus->setObjectName(QStringLiteral("SyncBus"));
  bus->setStatusTip(QObject::tr("search the bus and collect every logger that answers"));
  menu->addSeparator();
  QAction* open = menu->addAction(QObject::tr("&Open archive..."));
  open->setObjectName(QStringLiteral("OpenArchive"));
  open->setStatusTip(QObject::tr("sync into and list another archive, from now on"));
  QAction* station = menu->addAction(QObject::tr("Statio&n..."));
  station->setObjectName(QStringLiteral("StationFile"));
  station->setStatusTip(
      QObject::tr("where the loggers are, at which depths their probes: noted at every sync"));
  menu->addSeparator();
  QAction* series = menu->addAction(QObject::tr("S&eries in the archive..."));
  series->setObjectName(QStringLiteral("ArchiveSeries"));
  QAction* status = menu->addAction(QObject::tr("S&tation status..."));
  status->setObjectName(QStringLiteral("StationStatus"));
  status->setStatusTip(
      QObject::tr("the state of every logger of the archive: ok, late or failing"));
  QObject::connect(logger, &QAction::triggered, &view,
                   [&view] { RunSync(view, app::SyncScope::current_device); });
  QObject::connect(bus, &QAction::triggered, &view,
                   [&view] { RunSync(view, app::SyncScope::whole_bus); });
  QObject::connect(open, &QAction::triggered, &view, [&view] { OpenAnotherArchive(view); });
  QObject::connect(station, &QAction::triggered, &view, [&view] { ShowStation(view); });
  QObject::connect(series, &QAction::triggered, &view, [&view] { ShowArchiveSeries(view); });
  QObject::connect(status, &QAction::triggered, &view, [&view] { ShowStationStatus(view); });
  return menu;
}

}  // namespace gui
