// The dialog "Station status" of the menu "Archive": every logger of the
// archive with its state at a glance (as `datalogger-cli status` gives it),
// each row coloured by its state: ok, late (no record for a day) or failing
// (its last visit did not complete).
#pragma once

namespace gui {

class FormView;

// Opens the dialog on the window's archive, or tells why it cannot.
void ShowStationStatus(FormView& view);

}  // namespace gui
