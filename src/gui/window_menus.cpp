#include "gui/window_menus.h"

#include "gui/archive_menu.h"
#include "gui/device_menu.h"
#include "gui/help_menu.h"
#include "gui/plot_menu.h"

namespace gui {

void AddWindowMenus(FormView& view) {
  AddDeviceMenu(view);
  AddPlotMenu(view);
  AddArchiveMenu(view);
  AddHelpMenu(view);
}

}  // namespace gui
