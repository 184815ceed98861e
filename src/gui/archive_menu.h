// The menu "Archive" of the desktop window: "Sync logger" (the logger at
// the current address), "Sync all devices on the bus", each in a progress
// dialog (sync_dialog.h), "Open archive..." (another archive, from now on
// and at the next start), "Station..." (station_dialog.h), "Series in the archive..."
// (series_dialog.h) and "Station status..." (status_dialog.h).
#pragma once

class QMenu;

namespace gui {

class FormView;

QMenu* AddArchiveMenu(FormView& view);

}  // namespace gui
