#include "gui/sync_dialog.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/form.h"
#include "app/sync_mismatch.h"
#include "gui/form_view.h"
#include "gui/help_menu.h"
#include "gui/series_dialog.h"
#include "gui/table_cell.h"

namespace gui {
namespace {

QString Utf8(const std::string& text) { return QString::fromUtf8(text); }

}  // namespace

SyncDialog::SyncDialog(app::SyncScope scope, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ArchiveSync"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(scope == app::SyncScope::current_device ? tr("Sync logger")
                                                         : tr("Sync all devices on the bus"));
  stage_ = new QLabel(tr("Searching the bus..."));
  stage_->setObjectName(QStringLiteral("SyncStage"));
  gauge_ = new QProgressBar;
  gauge_->setObjectName(QStringLiteral("SyncGauge"));
  gauge_->setRange(0, 1);
  gauge_->setValue(0);
  pace_ = new QLabel;
  pace_->setObjectName(QStringLiteral("SyncPace"));
  series_ = new QTableWidget(0, 6);
  series_->setObjectName(QStringLiteral("SyncSeries"));
  series_->setHorizontalHeaderLabels({tr("Logger"), tr("Series"), tr("Records new"),
                                      tr("Records in all"), tr("Outcome"), tr("Archive id")});
  series_->horizontalHeaderItem(1)->setToolTip(
      tr("the logger's own number of the series: 0 the newest, as the window's series list "
         "counts"));
  series_->horizontalHeaderItem(5)->setToolTip(ArchiveIdTip());
  series_->verticalHeader()->hide();
  series_->horizontalHeader()->setStretchLastSection(true);
  // The arrows go from cell to cell; Tab leaves the table.
  series_->setTabKeyNavigation(false);
  series_->setSelectionMode(QAbstractItemView::NoSelection);
  end_ = new QLabel;
  end_->setObjectName(QStringLiteral("SyncEnd"));
  end_->setWordWrap(true);
  end_->hide();
  advice_ = new QLabel;
  advice_->setObjectName(QStringLiteral("SyncAdvice"));
  advice_->setWordWrap(true);
  advice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  advice_->hide();
  help_ =
      new QLabel(tr("<a href=\"qrc:/help/help-sync.md\">What an archive mismatch means and "
                    "what to do</a>"));
  help_->setObjectName(QStringLiteral("SyncAdviceHelp"));
  help_->hide();
  open_archive_ = new QPushButton(tr("&Open another archive..."));
  open_archive_->setObjectName(QStringLiteral("SyncOpenArchive"));
  open_archive_->setAutoDefault(false);
  open_archive_->hide();
  cancel_ = new QPushButton(tr("Cancel"));
  cancel_->setObjectName(QStringLiteral("SyncCancel"));
  cancel_->setToolTip(tr("stop the sync after the current block (Esc)"));
  cancel_->setAutoDefault(false);
  close_ = new QPushButton(tr("&Close"));
  close_->setObjectName(QStringLiteral("SyncClose"));
  close_->hide();
  // Cancel acts inside the running sync, which polls for it.
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(open_archive_);
  buttons->addStretch(1);
  buttons->addWidget(cancel_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(stage_);
  layout->addWidget(gauge_);
  layout->addWidget(pace_);
  layout->addWidget(series_, 1);
  layout->addWidget(end_);
  layout->addWidget(advice_);
  layout->addWidget(help_);
  layout->addLayout(buttons);
  resize(560, 300);
}

app::SyncWatch SyncDialog::Watch() {
  app::SyncWatch watch;
  watch.progress = [this](const app::SyncPace& pace) { ShowPace(pace); };
  watch.series_done = [this](const collect::SeriesSync& series) { AddSeriesRow(series); };
  return watch;
}

void SyncDialog::ShowPace(const app::SyncPace& pace) {
  stage_->setText(tr("%1: %2/%3 blocks")
                      .arg(Utf8(pace.logger))
                      .arg(pace.blocks_done)
                      .arg(pace.blocks_expected));
  const int expected = static_cast<int>(std::max<std::size_t>(pace.blocks_expected, 1));
  gauge_->setRange(0, expected);
  gauge_->setValue(std::min(static_cast<int>(pace.blocks_done), expected));
  pace_->setText(Utf8(pace.pace));
}

void SyncDialog::AddSeriesRow(const collect::SeriesSync& series) {
  const int row = series_->rowCount();
  series_->insertRow(row);
  series_->setItem(row, 0, ShownCell(Utf8(series.logger)));
  series_->setItem(row, 1,
                   ShownCell(series.number ? QString::number(*series.number) : QString(), true));
  series_->setItem(row, 2, ShownCell(QString::number(series.records_new), true));
  series_->setItem(row, 3, ShownCell(QString::number(series.records_total), true));
  QTableWidgetItem* outcome =
      ShownCell(series.Complete() ? tr("complete") : Utf8(series.ErrorMessage()));
  outcome->setToolTip(Utf8(app::MismatchAdvice(series)));
  series_->setItem(row, 4, outcome);
  series_->setItem(row, 5,
                   ShownCell(series.series ? QString::number(*series.series) : QString(), true));
  series_->resizeColumnsToContents();
}

void SyncDialog::Finish(const app::ArchiveSync& sync) {
  running_ = false;
  series_->setRowCount(0);
  QStringList advice;
  for (const collect::SeriesSync& series : app::SyncedSeries(sync)) {
    AddSeriesRow(series);
    if (const std::string text = app::MismatchAdvice(series); !text.empty())
      advice << Utf8("archive mismatch in " + text);
  }
  advice_->setText(advice.join(QLatin1Char('\n')));
  advice_->setVisible(!advice.isEmpty());
  help_->setVisible(!advice.isEmpty());
  open_archive_->setVisible(!advice.isEmpty());
  stage_->setText(sync.failure.empty() ? tr("Sync ended") : tr("Sync did not start"));
  gauge_->hide();
  pace_->hide();
  end_->setText(Utf8(app::SyncEndText(sync)));
  end_->show();
  cancel_->hide();
  close_->show();
  close_->setDefault(true);
  close_->setFocus();
}

void SyncDialog::closeEvent(QCloseEvent* event) {
  if (running_) {
    event->ignore();
    cancel_->click();
    return;
  }
  QDialog::closeEvent(event);
}

void SyncDialog::reject() {
  // Esc while the sync runs is the window's stop; it never closes it.
  if (!running_) QDialog::reject();
}

void RunSync(FormView& view, app::SyncScope scope) {
  if (view.HandlerRunning()) return;
  auto* dialog = new SyncDialog(scope, &view);
  QObject::connect(dialog->CancelButton(), &QPushButton::clicked, &view,
                   [&view] { view.RequestStop(); });
  view.AddStopButton(dialog->CancelButton());
  QObject::connect(dialog->OpenArchiveButton(), &QPushButton::clicked, &view, [&view] {
    if (auto* open = view.findChild<QAction*>(QStringLiteral("OpenArchive"))) open->trigger();
  });
  QObject::connect(dialog->HelpLink(), &QLabel::linkActivated, &view,
                   [&view](const QString& page) { ShowHelp(view, QUrl(page)); });
  dialog->show();
  app::TForm1& form = view.Form();
  view.Run([&] {
    // The dialog is drawn before the bus search's wait.
    view.RepaintNow(form.BarProgress);
    form.SyncArchive(scope, dialog->Watch());
  });
  if (form.LastSync()) dialog->Finish(*form.LastSync());
  RefreshArchiveSeries(view);
}

}  // namespace gui
