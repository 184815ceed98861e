#include "gui/window_menus.h"

#include "gui/archive_menu.h"
#include "gui/device_menu.h"
#include "gui/help_menu.h"
#include "gui/plot_menu.h"

namespace gui {

void AddWindowMenus(FormView& view, const QString& archive) {
  AddDeviceMenu(view);
  AddPlotMenu(view);
  AddArchiveMenu(view);
  AddHelpMenu(view, archive);
}

}  // namespace gui
