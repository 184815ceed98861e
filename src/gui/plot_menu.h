// The menu "View" of the desktop window: "Plot measurement file..." and
// "Plot last download", which opens the plot window of the file that the
// last readout wrote.
#pragma once

class QMenu;

namespace gui {

class FormView;

QMenu* AddPlotMenu(FormView& view);

}  // namespace gui
