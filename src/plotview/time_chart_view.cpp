#include "plotview/time_chart_view.h"

#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>
#include <cmath>

namespace plotview {

TimeChartView::TimeChartView(QChart* chart, QWidget* parent)
    : QChartView(chart, parent), band_(new QRubberBand(QRubberBand::Rectangle, this)) {
  setRenderHint(QPainter::Antialiasing);
  setMouseTracking(true);
  setRubberBand(QChartView::NoRubberBand);
  // It takes no keys and would show no focus: the mouse works it, and the
  // scroll area around the charts is their stop of the Tab round.
  setFocusPolicy(Qt::NoFocus);
}

double TimeChartView::XAt(QPointF position) const {
  return chart()->mapToValue(chart()->mapFromScene(mapToScene(position.toPoint()))).x();
}

void TimeChartView::wheelEvent(QWheelEvent* event) {
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  emit zoomRequested(XAt(event->position()), std::pow(0.8, steps));
  event->accept();
}

void TimeChartView::mousePressEvent(QMouseEvent* event) {
  // Outside the plot area (the legend above all) the chart handles clicks.
  const QPointF at = chart()->mapFromScene(mapToScene(event->position().toPoint()));
  if (!chart()->plotArea().contains(at)) {
    QChartView::mousePressEvent(event);
    return;
  }
  const bool pan =
      event->button() == Qt::MiddleButton ||
      (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier));
  if (pan) {
    drag_ = Drag::kPan;
    pan_last_x_ = XAt(event->position());
    setCursor(Qt::ClosedHandCursor);
  } else if (event->button() == Qt::LeftButton) {
    drag_ = Drag::kSpan;
    drag_origin_ = event->position().toPoint();
    const QRectF area = chart()->plotArea();
    band_->setGeometry(
        QRect(drag_origin_.x(), static_cast<int>(area.top()), 0, static_cast<int>(area.height())));
    band_->show();
  } else if (event->button() == Qt::RightButton) {
    emit resetRequested();
  }
  event->accept();
}

void TimeChartView::mouseMoveEvent(QMouseEvent* event) {
  const double x = XAt(event->position());
  if (drag_ == Drag::kPan) {
    emit panRequested(pan_last_x_ - x);
    pan_last_x_ = XAt(event->position());  // the axis moved under the cursor
  } else if (drag_ == Drag::kSpan) {
    const int left = std::min(drag_origin_.x(), event->position().toPoint().x());
    const int right = std::max(drag_origin_.x(), event->position().toPoint().x());
    band_->setGeometry(left, band_->y(), right - left, band_->height());
  } else {
    QChartView::mouseMoveEvent(event);
  }
  emit hovered(x);
}

void TimeChartView::mouseReleaseEvent(QMouseEvent* event) {
  if (drag_ == Drag::kNone) {
    QChartView::mouseReleaseEvent(event);
    return;
  }
  if (drag_ == Drag::kSpan) {
    band_->hide();
    const double a = XAt(drag_origin_), b = XAt(event->position());
    // A click without a drag is no span.
    if (std::abs(event->position().x() - drag_origin_.x()) > 4)
      emit spanRequested(std::min(a, b), std::max(a, b));
  }
  drag_ = Drag::kNone;
  unsetCursor();
  event->accept();
}

void TimeChartView::mouseDoubleClickEvent(QMouseEvent* event) {
  emit resetRequested();
  event->accept();
}

void TimeChartView::leaveEvent(QEvent* event) {
  QChartView::leaveEvent(event);
  emit left();
}

void TimeChartView::resizeEvent(QResizeEvent* event) {
  QChartView::resizeEvent(event);
  emit resized();
}

}  // namespace plotview
