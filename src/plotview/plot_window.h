// The plot window of a measurement file: the charts, "Reset zoom",
// "Save as PNG" and the values under the cursor.
#pragma once

#include <QString>
#include <QWidget>

#include "plot/measurement_table.h"

class QLabel;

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

 private:
  void SaveAsPngClicked();

  PlotCharts* charts_ = nullptr;
  QLabel* cursor_ = nullptr;
};

// Reads `path` and shows its plot in a window of its own, or tells the
// operator why not.
void ShowPlotOfFile(const QString& path, QWidget* parent);

}  // namespace plotview
