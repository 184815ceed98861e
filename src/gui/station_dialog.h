// Archive > Station...: the station of the window's line in a small dialog
// (its name, position, the loggers' standard time, each logger's depths,
// sensors and installation time), opened from or saved to a station file,
// which the window remembers and whose station every later sync notes in
// the archive. The file's other keys are written back as they were read.
#pragma once

namespace gui {

class FormView;

void ShowStation(FormView& view);

}  // namespace gui
