#include "plotview/plot_charts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "plot/decimate.h"
#include "plot/reading_notes.h"
#include "plotview/time_chart_view.h"

namespace plotview {
namespace {

using plot::Quantity;

struct QuantityStyle {
  const char* title;
  int decimals;  // as the file writes them; -1: as read
};

QuantityStyle StyleOf(Quantity q) {
  switch (q) {
    case Quantity::kMoisture: return {"moisture %", 1};
    case Quantity::kPermittivity: return {"permittivity", 2};
    case Quantity::kTemperature: return {"temperature °C", 1};
    case Quantity::kConductivity: return {"conductivity", 0};
    case Quantity::kAuxTemperature: return {"aux. temp. °C", 1};
    case Quantity::kAuxPressure: return {"aux. pressure", 1};
    case Quantity::kQuantity6: return {"quantity 6", -1};
    case Quantity::kQuantity7: return {"quantity 7", -1};
    case Quantity::kQuantity8: return {"quantity 8", -1};
    case Quantity::kQuantity9: return {"quantity 9", -1};
  }
  return {"", -1};
}

// One colour per channel number, the same in every chart, so M2 and T2 of
// one probe match.
QColor ChannelColor(int channel) {
  static const QColor kColors[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e",
                                   "#9467bd", "#8c564b", "#e377c2", "#17becf"};
  return kColors[(channel - 1) % 8];
}

constexpr double kMinSpanMs = 10'000;
// Room right of the plot areas for the legend, and between the charts.
constexpr int kRight = 170, kTop = 10, kBottom = 6;
// The least height of a chart, whatever its legend and axis title need.
constexpr int kMinChartHeight = 120;
// Where the heading and the notes begin: about where the plot areas do.
constexpr int kIndent = 70;

// The file's times are the local calendar time as written; the time axis
// shows milliseconds since the epoch in the local zone. Zone offsets change
// on the hour, so one conversion per hour serves every row in it.
std::vector<double> AxisPositions(const plot::RowTimes& times) {
  std::vector<double> x;
  x.reserve(times.size());
  std::int64_t hour = -1;
  double offset_ms = 0;
  for (const std::int64_t seconds : times.Seconds()) {
    if (seconds / 3600 != hour) {
      hour = seconds / 3600;
      const plot::RowTime t = plot::RowTimeAt(seconds);
      const QDateTime local(QDate(t.year, t.month, t.day), QTime(t.hour, 0));
      offset_ms =
          local.isValid() ? static_cast<double>(local.toMSecsSinceEpoch() - hour * 3600'000) : 0;
    }
    x.push_back(static_cast<double>(seconds) * 1e3 + offset_ms);
  }
  return x;
}

QString TimeText(const plot::RowTime& t) {
  return QString::asprintf("%d-%d-%d  %d:%d:%d", t.year, t.month, t.day, t.hour, t.minute,
                           t.second);
}

QString FieldText(const plot::Reading& r, Quantity q) {
  if (r.IsError())
    return QString::fromUtf8(plot::ErrorMarkText(r.error).data(),
                             static_cast<qsizetype>(plot::ErrorMarkText(r.error).size()));
  const int decimals = StyleOf(q).decimals;
  return decimals < 0 ? QString::number(r.value) : QString::number(r.value, 'f', decimals);
}

QString TimeFormat(double span_ms) {
  if (span_ms >= 3 * 86400e3) return "yyyy-MM-dd";
  if (span_ms >= 2 * 3600e3) return "MM-dd hh:mm";
  return "hh:mm:ss";
}

}  // namespace

PlotCharts::PlotCharts(plot::MeasurementTable table, const QString& title, QWidget* parent)
    : QWidget(parent),
      table_(std::move(table)),
      x_(AxisPositions(table_.times)),
      max_step_(plot::GapThreshold(x_)) {
  setAutoFillBackground(true);
  setPalette(QPalette(Qt::white));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(0);

  QString summary;
  if (table_.RowCount() > 0)
    summary = QString("%1 records, %2 to %3")
                  .arg(table_.RowCount())
                  .arg(TimeText(table_.times.front()), TimeText(table_.times.back()));
  auto* heading =
      new QLabel(QString("<b>%1</b>&nbsp;&nbsp;&nbsp;%2").arg(title.toHtmlEscaped(), summary));
  heading->setContentsMargins(kIndent, 0, 0, 4);
  layout->addWidget(heading);

  if (!x_.empty()) {
    const auto [low, high] = std::minmax_element(x_.begin(), x_.end());
    full_from_ = *low;
    full_to_ = *high;
  } else {
    full_to_ = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
    full_from_ = full_to_ - 86400e3;
  }
  if (full_to_ - full_from_ < kMinSpanMs) {
    full_from_ -= 1800e3;
    full_to_ += 1800e3;
  }
  from_ = full_from_;
  to_ = full_to_;

  std::map<Quantity, std::vector<std::size_t>> columns_of;
  for (std::size_t c = 0; c < table_.heads.size(); ++c)
    columns_of[table_.heads[c].quantity].push_back(c);
  for (const auto& [quantity, columns] : columns_of) AddPanel(quantity, columns);
  for (std::size_t i = 0; i < panels_.size(); ++i)
    panels_[i].time_axis->setLabelsVisible(i + 1 == panels_.size());

  QStringList notes;
  for (const auto& note : plot::ReadingNotes(table_))
    notes << QString::fromStdString(note).toHtmlEscaped();
  notes_ = new QLabel(notes.join("<br>"));
  notes_->setStyleSheet("color: #a03000;");
  notes_->setWordWrap(true);
  notes_->setContentsMargins(kIndent, 4, 0, 0);
  notes_->setVisible(!notes.isEmpty());
  layout->addWidget(notes_);
  if (panels_.empty()) layout->addStretch(1);
  Redraw();
}

void PlotCharts::AddPanel(Quantity quantity, const std::vector<std::size_t>& columns) {
  Panel panel;
  panel.chart = new QChart;
  panel.chart->setBackgroundRoundness(0);
  panel.chart->setMargins(QMargins(0, 0, 0, 0));
  // Placed by hand beside the plot area (LayOutPlotAreas): a legend in the
  // chart's layout would make every chart's plot area a different width.
  panel.chart->legend()->detachFromChart();
  // One column (LayOutPlotAreas gives it the height), entries flush left.
  panel.chart->legend()->setAlignment(Qt::AlignLeft);
  panel.chart->legend()->setShowToolTips(true);
  panel.chart->legend()->setBackgroundVisible(false);
  // The entries fill the legend's box exactly (LegendHeight).
  panel.chart->legend()->layout()->setContentsMargins(0, 0, 0, 0);
  QFont legend_font = panel.chart->legend()->font();
  legend_font.setPointSizeF(legend_font.pointSizeF() * 0.85);
  panel.chart->legend()->setFont(legend_font);

  panel.time_axis = new QDateTimeAxis;
  panel.value_axis = new QValueAxis;
  panel.value_axis->setTitleText(StyleOf(quantity).title);
  QFont title_font = panel.value_axis->titleFont();
  title_font.setPointSizeF(title_font.pointSizeF() * 0.85);
  panel.value_axis->setTitleFont(title_font);
  // A chart first laid out small would keep its labels cut to "..." for good.
  panel.value_axis->setTruncateLabels(false);
  panel.time_axis->setTruncateLabels(false);
  panel.value_axis->setLabelFormat(StyleOf(quantity).decimals == 0 ? "%.0f" : "%.1f");
  panel.chart->addAxis(panel.time_axis, Qt::AlignBottom);
  panel.chart->addAxis(panel.value_axis, Qt::AlignLeft);

  // The value range of the whole file, with a strip at the bottom for the
  // error markers of the chart's channels.
  float low = std::numeric_limits<float>::max(), high = std::numeric_limits<float>::lowest();
  bool any_errors = false;
  for (std::size_t c : columns) {
    any_errors = any_errors || !table_.columns[c].Errors().empty();
    for (const float value : table_.columns[c].Values()) {
      if (std::isnan(value)) continue;
      low = std::min(low, value);
      high = std::max(high, value);
    }
  }
  if (low > high) low = 0, high = 1;
  const double pad = std::max(0.5, (high - low) * 0.05);
  const double strip = any_errors ? std::max(1.0, (high - low) * 0.08) : 0;
  panel.value_axis->setRange(low - pad - strip, high + pad);
  panel.value_axis->applyNiceNumbers();
  const double strip_low = panel.value_axis->min();
  const double strip_high = low - pad * 0.5;

  for (std::size_t k = 0; k < columns.size(); ++k) {
    const std::size_t c = columns[k];
    const auto& head = table_.heads[c];
    Line line;
    line.column = c;
    line.series = new QLineSeries;
    const std::size_t errors = plot::CountErrors(table_.columns[c]);
    QString name = QString::fromStdString(head.text);
    if (errors > 0) name += QString(" · %1 ERR").arg(errors);
    line.series->setName(name);
    QPen pen(ChannelColor(head.channel));
    pen.setWidthF(1.3);
    line.series->setPen(pen);
    panel.chart->addSeries(line.series);
    line.series->attachAxis(panel.time_axis);
    line.series->attachAxis(panel.value_axis);

    line.errors = new QScatterSeries;
    line.errors->setName(QString::fromStdString(head.text) + " error codes");
    line.errors->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
    line.errors->setMarkerSize(7);
    line.errors->setColor(ChannelColor(head.channel));
    line.errors->setBorderColor(ChannelColor(head.channel).darker(150));
    line.marker_y = strip_low + (strip_high - strip_low) * (static_cast<double>(k) + 0.5) /
                                    static_cast<double>(columns.size());
    panel.chart->addSeries(line.errors);
    line.errors->attachAxis(panel.time_axis);
    line.errors->attachAxis(panel.value_axis);
    panel.lines.push_back(line);
  }

  // Pointing at the legend tells what its error counts mean.
  panel.chart->legend()->setToolTip(QString::fromStdString(plot::ErrorCodeNote(table_, columns)));

  panel.view = new TimeChartView(panel.chart, this);
  panel.view->setMinimumHeight(kMinChartHeight);
  layout()->addWidget(panel.view);
  connect(panel.view, &TimeChartView::zoomRequested, this, &PlotCharts::ZoomAround);
  connect(panel.view, &TimeChartView::spanRequested, this, &PlotCharts::SetTimeSpan);
  connect(panel.view, &TimeChartView::panRequested, this, &PlotCharts::Pan);
  connect(panel.view, &TimeChartView::resetRequested, this, &PlotCharts::ResetZoom);
  connect(panel.view, &TimeChartView::hovered, this,
          [this](double x) { emit cursorValues(ValuesAt(x)); });
  connect(panel.view, &TimeChartView::left, this, [this] { emit cursorValues(QString()); });
  // The views are resized one by one; lay them out once they all are.
  connect(panel.view, &TimeChartView::resized, this, [this] {
    if (layout_pending_) return;
    layout_pending_ = true;
    QTimer::singleShot(0, this, [this] {
      layout_pending_ = false;
      if (LayOutPlotAreas()) emit leastHeightGrown();
      Redraw();
    });
  });
  panels_.push_back(panel);
  ConnectLegend(panels_.back());
}

void PlotCharts::ConnectLegend(Panel& panel) {
  QLegend* legend = panel.chart->legend();
  const auto hide_error_markers = [legend](QScatterSeries* errors) {
    for (QLegendMarker* marker : legend->markers(errors)) marker->setVisible(false);
  };
  for (const auto& line : panel.lines) {
    hide_error_markers(line.errors);
    for (QLegendMarker* marker : legend->markers(line.series)) {
      QScatterSeries* errors = line.errors;
      connect(marker, &QLegendMarker::clicked, this, [marker, errors, hide_error_markers] {
        const bool show = !marker->series()->isVisible();
        marker->series()->setVisible(show);
        errors->setVisible(show);
        // Showing or hiding a series does the same to its legend entries.
        hide_error_markers(errors);
        marker->setVisible(true);
        QColor label = marker->labelBrush().color();
        label.setAlphaF(show ? 1.0f : 0.35f);
        marker->setLabelBrush(label);
        QBrush brush = marker->brush();
        QColor fill = brush.color();
        fill.setAlphaF(show ? 1.0f : 0.2f);
        brush.setColor(fill);
        marker->setBrush(brush);
      });
    }
  }
}

QLineSeries* PlotCharts::LineOf(const QString& head) const {
  for (const auto& panel : panels_)
    for (const auto& line : panel.lines)
      if (QString::fromStdString(table_.heads[line.column].text) == head) return line.series;
  return nullptr;
}

QScatterSeries* PlotCharts::ErrorMarkersOf(const QString& head) const {
  for (const auto& panel : panels_)
    for (const auto& line : panel.lines)
      if (QString::fromStdString(table_.heads[line.column].text) == head) return line.errors;
  return nullptr;
}

void PlotCharts::SetTimeSpan(double from, double to) {
  if (to < from) std::swap(from, to);
  if (to - from < kMinSpanMs) {
    const double center = (from + to) / 2;
    from = center - kMinSpanMs / 2;
    to = center + kMinSpanMs / 2;
  }
  // Never further out than the whole file, and never off its ends.
  const double span = std::min(to - from, full_to_ - full_from_);
  from = std::clamp(from, full_from_, full_to_ - span);
  from_ = from;
  to_ = from + span;
  Redraw();
}

void PlotCharts::ZoomAround(double center, double factor) {
  SetTimeSpan(center - (center - from_) * factor, center + (to_ - center) * factor);
}

void PlotCharts::Pan(double delta) { SetTimeSpan(from_ + delta, to_ + delta); }

void PlotCharts::ResetZoom() { SetTimeSpan(full_from_, full_to_); }

// A detached legend lays out its entries in a column and starts another
// one, left of it and out of its box, where the next entry would not fit;
// so the box must hold them all, one below the other.
qreal PlotCharts::LegendHeight(const Panel& panel) {
  const qreal entry =
      panel.chart->legend()->layout()->effectiveSizeHint(Qt::PreferredSize).height();
  return entry * static_cast<qreal>(panel.lines.size()) + 1;
}

// The height at which the chart shows its whole legend and its axis title
// uncut (the title is cut to the plot area's height, unit first).
int PlotCharts::MinimumChartHeight(const Panel& panel) {
  const QRectF area = panel.chart->plotArea();
  const qreal below_area = panel.chart->size().height() - area.bottom();
  const qreal around_area = below_area + area.top();
  const qreal title =
      QFontMetricsF(panel.value_axis->titleFont()).horizontalAdvance(panel.value_axis->titleText());
  constexpr qreal kTitleRoom = 16;  // the title item's margins
  return static_cast<int>(
      std::ceil(std::max({static_cast<qreal>(kMinChartHeight), LegendHeight(panel) + below_area,
                          around_area + title + kTitleRoom})));
}

bool PlotCharts::LayOutPlotAreas() {
  // Each chart lays out its own axis labels; the widest on either side
  // decides where every plot area begins and ends, so the time axes line
  // up. Measured from plain margins each time, so nothing accumulates.
  const auto plain = [this](std::size_t i) {
    return QMargins(0, kTop, kRight, i + 1 == panels_.size() ? 0 : kBottom);
  };
  qreal left = 0, right = 0;
  std::vector<std::pair<qreal, qreal>> own(panels_.size());
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    QChart* chart = panels_[i].chart;
    chart->setMargins(plain(i));
    chart->layout()->activate();
    const QRectF area = chart->plotArea();
    own[i] = {area.left(), chart->size().width() - area.right() - kRight};
    left = std::max(left, own[i].first);
    right = std::max(right, own[i].second);
  }
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    QChart* chart = panels_[i].chart;
    QMargins margins = plain(i);
    margins.setLeft(static_cast<int>(std::lround(left - own[i].first)));
    margins.setRight(kRight + static_cast<int>(std::lround(right - own[i].second)));
    chart->setMargins(margins);
    chart->layout()->activate();
    const QRectF area = chart->plotArea();
    // Level with the plot area, higher where the entries need the room;
    // never lower, where the time axis' last label may stand.
    const qreal top = std::clamp(area.bottom() - LegendHeight(panels_[i]), 0.0, area.top());
    chart->legend()->setGeometry(QRectF(area.right() + 12, top, kRight - 16, area.bottom() - top));
  }
  bool grown = false;
  for (auto& panel : panels_) {
    const int least = MinimumChartHeight(panel);
    if (least == panel.view->minimumHeight()) continue;
    panel.view->setMinimumHeight(least);
    grown = true;
  }
  return grown;
}

void PlotCharts::Redraw() {
  for (auto& panel : panels_) {
    const int width = std::max(50, static_cast<int>(panel.chart->plotArea().width()));
    panel.time_axis->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(from_)),
                              QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(to_)));
    panel.time_axis->setFormat(TimeFormat(to_ - from_));
    panel.time_axis->setTickCount(std::clamp(width / 130, 2, 12));
    for (auto& line : panel.lines) {
      const auto column = table_.columns[line.column].Values();
      QList<QPointF> points;
      for (const auto& p : plot::DecimateChannel(x_, column, from_, to_,
                                                 static_cast<std::size_t>(width), max_step_))
        points.append(QPointF(p.x, p.y));
      line.series->replace(points);
      QList<QPointF> markers;
      for (double x : plot::ErrorPositions(x_, column, from_, to_, static_cast<std::size_t>(width)))
        markers.append(QPointF(x, line.marker_y));
      line.errors->replace(markers);
    }
  }
}

QString PlotCharts::ErrorCodeNote() const {
  std::vector<std::size_t> all(table_.heads.size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  return QString::fromStdString(plot::ErrorCodeNote(table_, all));
}

QString PlotCharts::ValuesAt(double x) const {
  if (x_.empty()) return {};
  auto it = std::lower_bound(x_.begin(), x_.end(), x);
  if (it == x_.end() || (it != x_.begin() && x - *(it - 1) < *it - x)) --it;
  const auto row = static_cast<std::size_t>(it - x_.begin());
  QString text = TimeText(table_.times[row]);
  for (const auto& panel : panels_)
    for (const auto& line : panel.lines) {
      if (!line.series->isVisible()) continue;
      const std::size_t c = line.column;
      text += QString("   %1 %2")
                  .arg(QString::fromStdString(table_.heads[c].text),
                       FieldText(table_.columns[c][row], table_.heads[c].quantity));
    }
  return text;
}

QImage PlotCharts::Render(QSize size) {
  resize(size);
  if (!isVisible()) {
    // Off screen nothing lays the charts out but the events they post.
    setAttribute(Qt::WA_DontShowOnScreen);
    show();
  }
  // A chart that needs more height than it got is laid out again at its
  // new least height (once, and once more for good measure).
  for (int pass = 0; pass < 3; ++pass) {
    QCoreApplication::processEvents();
    if (!LayOutPlotAreas()) break;
    resize(size.expandedTo(minimumSizeHint()));
  }
  Redraw();
  QCoreApplication::processEvents();
  return grab().toImage();
}

QImage RenderPlot(plot::MeasurementTable table, const QString& title, QSize size) {
  PlotCharts charts(std::move(table), title);
  return charts.Render(size);
}

}  // namespace plotview
