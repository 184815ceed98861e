#include "gui/grid_fill.h"

#include <algorithm>
#include <numeric>

#include <QHeaderView>

namespace gui {
namespace {

// `natural` each, and what `room` leaves over them shared out.
void Spread(QHeaderView* header, const QList<int>& natural, int room) {
  const int count = static_cast<int>(natural.size());
  if (count == 0) return;
  const int extra = std::max(0, room - std::accumulate(natural.begin(), natural.end(), 0));
  for (int i = 0; i < count; ++i)
    header->resizeSection(i, natural[i] + extra / count + (i < extra % count ? 1 : 0));
}

}  // namespace

QList<int> FillingTable::NaturalColumnWidths() const {
  if (!natural_widths_.isEmpty()) return natural_widths_;
  QList<int> widths;
  for (int c = 0; c < columnCount(); ++c) widths << horizontalHeader()->sectionSize(c);
  return widths;
}

void FillingTable::SetNaturalColumnWidths(const QList<int>& widths) {
  natural_widths_ = widths;
  const int frame = 2 * frameWidth();
  setMinimumSize(
      verticalHeader()->width() + std::accumulate(widths.begin(), widths.end(), 0) + frame,
      horizontalHeader()->height() + rowCount() * verticalHeader()->defaultSectionSize() + frame);
  setMaximumHeight(static_cast<int>(minimumHeight() * kMostRowGrowth));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  updateGeometry();
  // Off screen (a page not shown) no layout sizes it: its natural size.
  if (!isVisible()) resize(minimumSize());
  Spread();
}

void FillingTable::resizeEvent(QResizeEvent* event) {
  QTableWidget::resizeEvent(event);
  Spread();
}

void FillingTable::Spread() {
  if (natural_widths_.isEmpty()) return;
  gui::Spread(horizontalHeader(), natural_widths_, viewport()->width());
  gui::Spread(verticalHeader(), QList<int>(rowCount(), verticalHeader()->defaultSectionSize()),
              viewport()->height());
}

void FillingList::SetNaturalWidth(int width) {
  natural_row_ = sizeHintForRow(0);
  setMinimumSize(width, natural_row_ * count() + 2 * frameWidth());
  setMaximumHeight(static_cast<int>(minimumHeight() * kMostRowGrowth));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  updateGeometry();
}

void FillingList::resizeEvent(QResizeEvent* event) {
  QListWidget::resizeEvent(event);
  Spread();
}

void FillingList::Spread() {
  if (count() == 0 || natural_row_ <= 0) return;
  const int height = std::max(natural_row_, viewport()->height() / count());
  for (int i = 0; i < count(); ++i)
    if (item(i)->sizeHint() != QSize(viewport()->width(), height))
      item(i)->setSizeHint(QSize(viewport()->width(), height));
}

}  // namespace gui
