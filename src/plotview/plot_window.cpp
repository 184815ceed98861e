#include "plotview/plot_window.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

#include "plot/measurement_reader.h"
#include "plotview/plot_charts.h"

namespace plotview {
namespace {

// The charts' scroll area: their stop of the Tab round (the arrows and
// Page Up and Down scroll them), which shows its focus as a ring in the
// margin around them.
class ChartsArea final : public QScrollArea {
 public:
  ChartsArea() {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setViewportMargins(kRing, kRing, kRing, kRing);
  }

 protected:
  bool event(QEvent* event) override {
    const bool handled = QScrollArea::event(event);
    switch (event->type()) {
      case QEvent::Paint:
        if (hasFocus()) {
          QPainter painter(this);
          painter.setPen(QPen(palette().color(QPalette::Highlight), kRing));
          painter.drawRect(
              QRectF(rect()).adjusted(kRing / 2.0, kRing / 2.0, -kRing / 2.0, -kRing / 2.0));
        }
        break;
      case QEvent::FocusIn:
      case QEvent::FocusOut: update(); break;
      default: break;
    }
    return handled;
  }

 private:
  static constexpr int kRing = 2;
};

}  // namespace

PlotWindow::PlotWindow(plot::MeasurementTable table, const QString& file_name, QWidget* parent)
    : QWidget(parent, Qt::Window), file_name_(file_name) {
  setAttribute(Qt::WA_DeleteOnClose);
  const QString name = QFileInfo(file_name).fileName();
  setWindowTitle(QString("Plot - %1").arg(name));

  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto* reset = new QPushButton("Reset zoom");
  reset->setToolTip("the whole file again (0 or Home)");
  auto* save = new QPushButton("Save as PNG");
  cursor_ = new QLabel;
  cursor_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* hint = new QLabel(
      "wheel or + / -: zoom   drag: zoom to span   middle drag, Ctrl+drag or Left / Right: pan   "
      "double click, 0 or Home: all   legend: show or hide a channel");
  hint->setObjectName("PlotHint");
  hint->setStyleSheet("color: gray;");
  // Neither the hint nor the values of a row with many channels may make
  // the window wider than a small screen.
  hint->setWordWrap(true);
  cursor_->setWordWrap(true);
  bar->addWidget(reset);
  bar->addWidget(save);
  bar->addSpacing(12);
  bar->addWidget(hint, 1);
  layout->addLayout(bar);

  charts_ = new PlotCharts(std::move(table), name, this);
  // Charts of many channels may need more height than the screen has.
  scroll_ = new ChartsArea;
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidget(charts_);
  scroll_->setToolTip(
      "+ / -: zoom in or out around the middle   Left / Right: move along the time axis   "
      "0 or Home: the whole file   Up / Down, Page Up / Page Down: scroll the charts");
  layout->addWidget(scroll_, 1);
  layout->addWidget(cursor_);
  PlaceOnScreen(parent);

  connect(reset, &QPushButton::clicked, charts_, &PlotCharts::ResetZoom);
  connect(save, &QPushButton::clicked, this, &PlotWindow::SaveAsPngClicked);
  // The line under the charts: the values of the row under the cursor, and
  // while the cursor is elsewhere, what the legends' error counts mean (the
  // keyboard reaches no tip).
  cursor_->setObjectName("CursorLine");
  const QString note = charts_->ErrorCodeNote();  // the file's counts do not change
  cursor_->setText(note);
  connect(charts_, &PlotCharts::cursorValues, cursor_, [this, note](const QString& values) {
    cursor_->setText(values.isEmpty() ? note : values);
  });
  connect(charts_, &PlotCharts::leastHeightGrown, this, &PlotWindow::FitChartsHeight);
  for (const QKeySequence& key :
       {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    auto* close_key = new QShortcut(key, this);
    connect(close_key, &QShortcut::activated, this, &QWidget::close);
  }
  AddTimeKeys();
}

// The time axis from the keyboard, wherever the focus is in the window:
// + (or =, the same key unshifted) and - zoom around the middle of the span
// shown as a wheel step does, Left and Right move by a fifth of it, 0 and
// Home show the whole file.
void PlotWindow::AddTimeKeys() {
  constexpr double kZoomStep = 0.8, kPanShare = 0.2;
  const auto on = [this](std::initializer_list<int> keys, auto step) {
    for (const int key : keys) {
      auto* shortcut = new QShortcut(QKeySequence(key), this);
      connect(shortcut, &QShortcut::activated, this, step);
    }
  };
  const auto zoom = [this](double factor) {
    const auto [from, to] = charts_->TimeSpan();
    charts_->ZoomAround((from + to) / 2, factor);
  };
  const auto pan = [this](double share) {
    const auto [from, to] = charts_->TimeSpan();
    charts_->Pan((to - from) * share);
  };
  on({Qt::Key_Plus, Qt::Key_Equal}, [zoom] { zoom(kZoomStep); });
  on({Qt::Key_Minus}, [zoom] { zoom(1 / kZoomStep); });
  on({Qt::Key_Left}, [pan] { pan(-kPanShare); });
  on({Qt::Key_Right}, [pan] { pan(kPanShare); });
  on({Qt::Key_0, Qt::Key_Home}, [this] { charts_->ResetZoom(); });
}

void PlotWindow::FitChartsHeight() {
  const int missing = charts_->minimumSizeHint().height() - scroll_->viewport()->height();
  if (missing <= 0 || screen() == nullptr) return;
  // Taller, as far as the screen's free area below and above allows.
  const QRect free = screen()->availableGeometry();
  const int frame = frameGeometry().height() - height();
  const int tallest = free.height() - frame;
  if (height() >= tallest) return;
  const int wanted = std::min(height() + missing, tallest);
  const int top = std::clamp(y(), free.top() + frame, free.bottom() - wanted + 1);
  setGeometry(x(), top, width(), wanted);
}

QString PlotWindow::ProposedPngPath() const {
  const QFileInfo file(file_name_);
  const QString name = file.completeBaseName() + ".png";
  return file.dir().exists() && !file.path().isEmpty() ? file.dir().filePath(name) : name;
}

void PlotWindow::PlaceOnScreen(QWidget* parent) {
  const QWidget* anchor = parent != nullptr ? parent->window() : nullptr;
  const QScreen* screen = anchor != nullptr ? anchor->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    resize(kWindowSize);
    return;
  }
  // The parent's frame, as a guess at this window's own before it is shown.
  QMargins frame;
  if (anchor != nullptr && anchor->isVisible()) {
    const QRect outer = anchor->frameGeometry(), inner = anchor->geometry();
    frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                     outer.right() - inner.right(), outer.bottom() - inner.bottom());
  }
  const QRect around = anchor != nullptr && anchor->isVisible() ? anchor->frameGeometry() : QRect();
  // setGeometry takes the area inside the frame while PlaceWindow counts the frame in, so the
  // margins go on before and come off after. Without a visible parent both margins and parent
  // rectangle are empty, and the window is centred on the screen.
  setGeometry(PlaceWindow(kWindowSize.grownBy(frame), screen->availableGeometry(), around)
                  .marginsRemoved(frame));
}

QRect PlaceWindow(QSize wanted, const QRect& screen, const QRect& parent) {
  // Bounding the size first keeps the upper limit of both clamps below from falling under the
  // lower one, which std::clamp forbids.
  const QSize size = wanted.boundedTo(screen.size());
  QRect placed(QPoint(0, 0), size);
  placed.moveCenter(parent.isValid() ? parent.center() : screen.center());
  // Then inside the screen, where the parent stands near an edge.
  placed.moveLeft(std::clamp(placed.left(), screen.left(), screen.right() - size.width() + 1));
  placed.moveTop(std::clamp(placed.top(), screen.top(), screen.bottom() - size.height() + 1));
  return placed;
}

QString PlotWindow::CursorText() const { return cursor_->text(); }

bool PlotWindow::SaveAsPng(const QString& path, QString* failure) {
  QImageWriter writer(path, "png");
  // The size of the charts, not of the viewport, so parts scrolled out of sight are painted too.
  if (writer.write(charts_->Render(charts_->size()))) return true;
  if (failure) *failure = QString("cannot save %1: %2").arg(path, writer.errorString());
  return false;
}

void PlotWindow::SaveAsPngClicked() {
  const QString path =
      QFileDialog::getSaveFileName(this, "Save as PNG", ProposedPngPath(), "PNG images (*.png)");
  if (path.isEmpty()) return;
  QString failure;
  if (!SaveAsPng(path, &failure)) QMessageBox::warning(this, windowTitle(), failure);
}

void ShowPlotOfFile(const QString& path, QWidget* parent) {
  auto result = plot::ReadMeasurementFile(path.toStdString());
  if (!result.ok) {
    QMessageBox::warning(parent, "Plot", QString::fromStdString(result.failure));
    return;
  }
  // Nothing here keeps the pointer: WA_DeleteOnClose frees the window when it closes, or its
  // parent does if destroyed first.
  auto* window = new PlotWindow(std::move(result.table), path, parent);
  window->show();
}

}  // namespace plotview
