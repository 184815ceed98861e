#include "plotview/plot_window.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "plot/measurement_reader.h"
#include "plotview/plot_charts.h"

namespace plotview {

PlotWindow::PlotWindow(plot::MeasurementTable table, const QString& file_name, QWidget* parent)
    : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  const QString name = QFileInfo(file_name).fileName();
  setWindowTitle(QString("Plot - %1").arg(name));
  resize(1100, 760);

  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto* reset = new QPushButton("Reset zoom");
  auto* save = new QPushButton("Save as PNG");
  cursor_ = new QLabel;
  cursor_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* hint = new QLabel("wheel: zoom   drag: zoom to span   middle drag or Ctrl+drag: pan   "
                          "double click: all   legend: show or hide a channel");
  hint->setStyleSheet("color: gray;");
  bar->addWidget(reset);
  bar->addWidget(save);
  bar->addSpacing(12);
  bar->addWidget(hint, 1);
  layout->addLayout(bar);

  charts_ = new PlotCharts(std::move(table), name, this);
  layout->addWidget(charts_, 1);
  layout->addWidget(cursor_);

  connect(reset, &QPushButton::clicked, charts_, &PlotCharts::ResetZoom);
  connect(save, &QPushButton::clicked, this, &PlotWindow::SaveAsPngClicked);
  connect(charts_, &PlotCharts::cursorValues, cursor_, &QLabel::setText);
}

QString PlotWindow::CursorText() const { return cursor_->text(); }

bool PlotWindow::SaveAsPng(const QString& path, QString* failure) {
  QImageWriter writer(path, "png");
  if (writer.write(charts_->Render(charts_->size()))) return true;
  if (failure) *failure = QString("cannot save %1: %2").arg(path, writer.errorString());
  return false;
}

void PlotWindow::SaveAsPngClicked() {
  const QString path = QFileDialog::getSaveFileName(this, "Save as PNG", QString(), "PNG images (*.png)");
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
  auto* window = new PlotWindow(std::move(result.table), path, parent);
  window->show();
}

}  // namespace plotview
