// The plot window of a measurement file: the charts, "Reset zoom",
// "Save as PNG" and a line under them with the values under the cursor, or
// what the legends' error counts mean; + / - zoom the time axis,
// Left / Right move along it, 0 or Home show all; Esc or Ctrl+W closes it.
// It opens on the screen of its parent (or the primary screen), centred on
// the parent, and never larger than the screen; it grows to the charts'
// least height where the screen has room, and the charts scroll only
// where it has not.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "plot/measurement_table.h"

class QLabel;
class QScrollArea;

namespace plotview {

class PlotCharts;

class PlotWindow : public QWidget {
  Q_OBJECT

 public:
  PlotWindow(plot::MeasurementTable table, const QString& file_name, QWidget* parent = nullptr);

  PlotCharts& Charts() { return *charts_; }
  QString CursorText() const;
  // Saves the charts as they stand; false and the reason if not.
  bool SaveAsPng(const QString& path, QString* failure);
  // What "Save as PNG" proposes: the file's name with .png, beside the file
  // where its folder is still there (a series of the archive is plotted
  // from a temporary file), else in the current folder.
  QString ProposedPngPath() const;

 private:
  static constexpr QSize kWindowSize{1100, 760};
  void PlaceOnScreen(QWidget* parent);
  void AddTimeKeys();
  void SaveAsPngClicked();
  void FitChartsHeight();

  QString file_name_;
  PlotCharts* charts_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QLabel* cursor_ = nullptr;
};

// Where a window of `wanted` size (its frame included) opens on a screen
// of `screen` (its available area): centred on `parent`, or on the screen
// for an invalid rectangle, no larger than the screen and wholly on it.
QRect PlaceWindow(QSize wanted, const QRect& screen, const QRect& parent);

// Reads `path` and shows its plot in a window of its own, or tells the
// operator why not.
void ShowPlotOfFile(const QString& path, QWidget* parent);

}  // namespace plotview
