// The menu "Devices": the keyboard's way to the device search and to the
// choice of a device and of a series, beside the button "search devices"
// and the two lists, whose key-downs the window swallows as described.
// "Search devices" (F5) clicks the button; "Device" lists the devices the
// last search found and "Series" the logger's recorded series, each entry
// with its number as its key; choosing one picks it in its list, as the
// mouse does.
#pragma once

#include <QKeySequence>
#include <QString>

class QMenu;

namespace gui {

class FormView;

// The key of "Search devices".
QKeySequence SearchKey();
// The text of entry `index` (from 0) of a list in the menu: its key, 1 to
// 9, 0, then A to Z, and the entry's text as it reads.
QString ListEntryText(int index, const QString& entry);

QMenu* AddDeviceMenu(FormView& view);

}  // namespace gui
