// The window's own menus after the model's: "Devices" (the search and the
// choice of a device and a series from the keyboard), "View" (plots), "Archive"
// (sync, the archive's series), then "Help". A menu added later goes here
// too, before "Help", so that the menu bar is built in this one place and
// FormView.
#pragma once

#include <QString>

namespace gui {

class FormView;

void AddWindowMenus(FormView& view);

}  // namespace gui
