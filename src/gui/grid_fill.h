// Grids and check lists that take the room the window gives them: their
// natural size (every caption and value whole, every row one line) is their
// minimum and the size they ask for, and room beyond it spreads evenly over
// their columns and rows. Their rows show nothing more when taller, so they
// grow in height by half at most (kMostRowGrowth); the window's spare
// height goes around them.
#pragma once

#include <QList>
#include <QListWidget>
#include <QTableWidget>

namespace gui {

// How much taller than its natural size a grid or a list may grow.
inline constexpr double kMostRowGrowth = 1.5;

class FillingTable final : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;
  // The columns' natural widths; the sections' sizes until some are kept.
  QList<int> NaturalColumnWidths() const;
  // Keeps the natural widths, makes the natural size the minimum and
  // spreads the room beyond it.
  void SetNaturalColumnWidths(const QList<int>& widths);
  QSize sizeHint() const override { return minimumSize(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Spread();
  QList<int> natural_widths_;
};

class FillingList final : public QListWidget {
 public:
  using QListWidget::QListWidget;
  // At least `width` wide and its rows high; taller, its rows share the height.
  void SetNaturalWidth(int width);
  QSize sizeHint() const override { return minimumSize(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Spread();
  int natural_row_ = 0;
};

}  // namespace gui
