// A cell of the archive's tables (the sync's series, the series in the
// archive): shown and selectable, never edited; numbers to the right.
#pragma once

#include <QString>

class QTableWidgetItem;

namespace gui {

QTableWidgetItem* ShownCell(const QString& text, bool number = false);

}  // namespace gui
