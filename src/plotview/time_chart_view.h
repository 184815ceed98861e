// A chart view whose mouse works the time axis: the wheel zooms around the
// cursor, a drag with the left button marks a span to zoom to, a drag with
// the middle button (or Ctrl and the left) pans, a double click or the right
// button shows everything again. The view only asks; PlotCharts decides and
// keeps every chart on the same span.
#pragma once

#include <QtCharts/QChartView>

class QRubberBand;

namespace plotview {

class TimeChartView : public QChartView {
  Q_OBJECT

 public:
  explicit TimeChartView(QChart* chart, QWidget* parent = nullptr);

 signals:
  void zoomRequested(double center, double factor);  // factor < 1 zooms in
  void spanRequested(double from, double to);
  void panRequested(double delta);  // in axis units
  void resetRequested();
  void hovered(double x);
  void left();  // the cursor left the chart
  void resized();

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  double XAt(QPointF position) const;

  enum class Drag { kNone, kSpan, kPan };
  Drag drag_ = Drag::kNone;
  QPoint drag_origin_;
  double pan_last_x_ = 0;
  QRubberBand* band_ = nullptr;
};

}  // namespace plotview
