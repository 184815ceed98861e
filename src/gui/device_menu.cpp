#include "gui/device_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "gui/form_view.h"

namespace gui {
namespace {

// Keeps `menu` listing the items of `list`, the one its text shows checked;
// `none` stands alone, greyed, while the list is empty.
void FollowList(FormView& view, QMenu* menu, app::TComboBox& list, const QString& none) {
  auto* group = new QActionGroup(menu);
  QAction* empty = menu->addAction(none);
  empty->setEnabled(false);
  view.OnRefresh([&view, menu, &list, group, empty, shown = std::vector<std::string>()]() mutable {
    if (shown != list.Items) {
      shown = list.Items;
      for (QAction* entry : group->actions()) delete entry;
      for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
        QAction* entry = menu->addAction(
            ListEntryText(i, QString::fromLatin1(shown[static_cast<std::size_t>(i)])));
        entry->setCheckable(true);
        group->addAction(entry);
        QObject::connect(entry, &QAction::triggered, &view,
                         [&view, &list, i] { view.Run([&list, i] { list.Pick(i); }); });
      }
      empty->setVisible(shown.empty());
    }
    const QList<QAction*> entries = group->actions();
    for (int i = 0; i < entries.size(); ++i)
      entries[i]->setChecked(shown[static_cast<std::size_t>(i)] == list.Text());
  });
}

}  // namespace

QKeySequence SearchKey() { return QKeySequence(Qt::Key_F5); }

QString ListEntryText(int index, const QString& entry) {
  static const QString keys = QStringLiteral("1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  QString shown = entry;
  shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
  if (index < 0 || index >= keys.size()) return shown;
  return QStringLiteral("&%1  %2").arg(keys[index], shown);
}

QMenu* AddDeviceMenu(FormView& view) {
  app::TForm1& form = view.Form();
  QMenu* menu = view.menuBar()->addMenu(QObject::tr("&Devices"));
  menu->setObjectName(QStringLiteral("DevicesMenu"));
  QAction* search = menu->addAction(QObject::tr("&Search devices"));
  search->setObjectName(QStringLiteral("SearchDevices"));
  search->setShortcut(SearchKey());
  search->setStatusTip(QString::fromLatin1(form.search.Hint));
  view.addAction(search);  // the key works while the menu is closed
  QObject::connect(search, &QAction::triggered, &view,
                   [&view, &form] { view.Run([&form] { form.search.Click(); }); });
  menu->addSeparator();
  QMenu* devices = menu->addMenu(QObject::tr("&Device"));
  devices->setObjectName(QStringLiteral("DeviceChoice"));
  FollowList(view, devices, form.ComboBox1, QObject::tr("none found: search devices first"));
  QMenu* series = menu->addMenu(QObject::tr("Se&ries"));
  series->setObjectName(QStringLiteral("SeriesChoice"));
  FollowList(view, series, form.memory,
             QObject::tr("none: search devices or read the data logger state first"));
  return menu;
}

}  // namespace gui
