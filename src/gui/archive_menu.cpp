#include "gui/archive_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "gui/form_view.h"
#include "gui/series_dialog.h"
#include "gui/status_dialog.h"
#include "gui/sync_dialog.h"

namespace gui {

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
  QObject::connect(series, &QAction::triggered, &view, [&view] { ShowArchiveSeries(view); });
  QObject::connect(status, &QAction::triggered, &view, [&view] { ShowStationStatus(view); });
  return menu;
}

}  // namespace gui
