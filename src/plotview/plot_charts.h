// The charts of one measurement file: one chart per quantity, all on the
// same time span, one line per channel named by its head, gaps and markers
// where a field holds an error code, and the reader's notes underneath.
// The window shows them; the headless renderer paints them into a PNG.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

#include "plot/measurement_table.h"

class QChart;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace plotview {

class TimeChartView;

class PlotCharts : public QWidget {
  Q_OBJECT

 public:
  PlotCharts(plot::MeasurementTable table, const QString& title, QWidget* parent = nullptr);

  const plot::MeasurementTable& Table() const { return table_; }
  int ChartCount() const { return static_cast<int>(panels_.size()); }
  QChart* ChartAt(int index) const { return panels_.at(static_cast<std::size_t>(index)).chart; }
  QLineSeries* LineOf(const QString& head) const;
  QScatterSeries* ErrorMarkersOf(const QString& head) const;

  // The span shown, in milliseconds since the epoch (the time axis' unit).
  std::pair<double, double> TimeSpan() const { return {from_, to_}; }
  void SetTimeSpan(double from, double to);
  void ZoomAround(double center, double factor);
  void Pan(double delta);
  void ResetZoom();
  // The time axis position of a row.
  double RowPosition(std::size_t row) const { return x_.at(row); }
  // The row nearest `x` with the field of every channel shown (a channel
  // hidden from its legend is left out), for the cursor.
  QString ValuesAt(double x) const;
  // What the legends' error counts mean ("4 records of M1 carry an error
  // code ..."); "" for a file without error codes.
  QString ErrorCodeNote() const;

  // The charts painted at `size`, as "Save as PNG" and the headless
  // renderer give them.
  QImage Render(QSize size);

 signals:
  void cursorValues(const QString& text);  // "" when the cursor left the charts
  // The charts need more height than before to show their legends whole.
  void leastHeightGrown();

 private:
  struct Line {
    std::size_t column = 0;
    QLineSeries* series = nullptr;
    QScatterSeries* errors = nullptr;
    double marker_y = 0;
  };
  struct Panel {
    QChart* chart = nullptr;
    TimeChartView* view = nullptr;
    QDateTimeAxis* time_axis = nullptr;
    QValueAxis* value_axis = nullptr;
    std::vector<Line> lines;
  };

  void AddPanel(plot::Quantity quantity, const std::vector<std::size_t>& columns);
  void ConnectLegend(Panel& panel);
  void Redraw();
  // False when every chart had the height it needs; otherwise their least
  // heights grew and they are to be laid out again.
  bool LayOutPlotAreas();
  static qreal LegendHeight(const Panel& panel);
  static int MinimumChartHeight(const Panel& panel);

  plot::MeasurementTable table_;
  std::vector<double> x_;
  double max_step_ = 0;  // no line across a longer pause (GapThreshold)
  std::vector<Panel> panels_;
  double full_from_ = 0, full_to_ = 0;
  double from_ = 0, to_ = 0;
  QLabel* notes_ = nullptr;
  bool layout_pending_ = false;
};

// Reads nothing and shows nothing: paints the charts of `table` into an
// image of `size` (for the headless renderer).
QImage RenderPlot(plot::MeasurementTable table, const QString& title, QSize size);

}  // namespace plotview
