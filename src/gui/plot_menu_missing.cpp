// A build without Qt Charts has no plot window, hence no menu "View".
#include "plotview/plot_menu.h"

namespace plotview {

QMenu* AddPlotMenu(gui::FormView&) { return nullptr; }

}  // namespace plotview
