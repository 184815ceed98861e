/*
 * Adds a menu whose entries open plot windows, one for a file picked in a dialog and one for the
 * file the form names as its last measurement. That name is asked of the form again when the menu
 * opens and when the entry is triggered. The view is the context of both handlers, so they are
 * disconnected with it.
 */
#include "gui/plot_menu.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

#include "gui/form_view.h"
#include "plotview/plot_window.h"

namespace gui {

QMenu* AddPlotMenu(gui::FormView& view) {
  QMenu* menu = view.menuBar()->addMenu("&View");
  QAction* open = menu->addAction("&Plot measurement file...");
  QAction* last = menu->addAction("Plot &last download");
  const auto last_file = [&view] {
    return QString::fromStdString(view.Form().LastMeasurementFile());
  };
  last->setEnabled(false);
  // An empty name means there is nothing to plot, so the entry stays grey.
  QObject::connect(menu, &QMenu::aboutToShow, menu,
                   [last, last_file] { last->setEnabled(!last_file().isEmpty()); });
  QObject::connect(open, &QAction::triggered, &view, [&view] {
    const QString path = QFileDialog::getOpenFileName(
        &view, "Plot measurement file", QDir::currentPath(), "Text files (*.txt);;All files (*)");
    if (path.isEmpty()) return;
    // As with every file dialog of the window, the folder chosen becomes
    // the current one.
    QDir::setCurrent(QFileInfo(path).absolutePath());
    plotview::ShowPlotOfFile(path, &view);
  });
  QObject::connect(last, &QAction::triggered, &view,
                   [&view, last_file] { plotview::ShowPlotOfFile(last_file(), &view); });
  return menu;
}

}  // namespace gui
