#include "gui/series_dialog.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/archive_open.h"
#include "app/archive_series.h"
#include "app/form.h"
#include "app/logger_series_numbers.h"
#include "exports/flag_text.h"
#include "exports/series_export.h"
#include "formats/name_part.h"
#include "gui/form_view.h"
#include "gui/table_cell.h"
#include "logger/utc_time.h"
#include "plotview/plot_window.h"

namespace gui {
namespace {

constexpr const char* kDialogName = "SeriesInArchive";
// The table's columns that the dialog reads back or explains.
constexpr int kLoggerNumber = 0;
constexpr int kFirstSector = 9;
constexpr int kArchiveId = 10;
constexpr int kFlags = 11;
constexpr int kColumns = 12;

QString Utf8(const std::string& text) { return QString::fromUtf8(text); }
// Paths are the file system's bytes.
QString PathText(const std::filesystem::path& path) {
  return QFile::decodeName(path.string().c_str());
}
std::filesystem::path PathOf(const QString& text) { return QFile::encodeName(text).toStdString(); }

// The window's display mode (its M / Eps switch), as a readout's file has it.
logger::DisplayMode Mode(FormView& view) {
  return view.Form().switch_mois_eps.Tag == 0 ? logger::DisplayMode::moisture
                                              : logger::DisplayMode::permittivity;
}

QString Title() { return QString::fromUtf8(app::kApplicationTitle); }

// What Export offers: the series in each format, its whole logger, and
// the whole station its logger belongs to.
enum class ExportKind {
  measurement,
  csv,
  netcdf,
  logger_csv,
  logger_netcdf,
  station_csv,
  station_netcdf,
  station_ismn,
};

struct ExportChoice {
  ExportKind kind;
  QString filter;  // of the file dialog
};

std::vector<ExportChoice> ExportChoices(bool of_station) {
  std::vector<ExportChoice> choices{
      {ExportKind::measurement, QObject::tr("Measurement file (*.txt)")},
      {ExportKind::csv, QObject::tr("CSV (*.csv)")},
      {ExportKind::netcdf, QObject::tr("netCDF (*.nc)")},
      {ExportKind::logger_csv, QObject::tr("CSV of the whole logger (*.csv)")},
      {ExportKind::logger_netcdf, QObject::tr("netCDF of the whole logger (*.nc)")}};
  if (of_station) {
    choices.push_back({ExportKind::station_csv, QObject::tr("CSV of the whole station (*.csv)")});
    choices.push_back(
        {ExportKind::station_netcdf, QObject::tr("netCDF of the whole station (*.nc)")});
    // ISMN's files go into NETWORK/STATION/ of the folder named here.
    choices.push_back(
        {ExportKind::station_ismn, QObject::tr("ISMN of the whole station, into a folder (*)")});
  }
  return choices;
}

// The export of merged records of a kind; nullopt for the series' own file
// (measurement file or CSV).
std::optional<formats::RecordsExportRequest> RecordsRequestOf(ExportKind kind) {
  using Of = formats::RecordsExportRequest::Of;
  formats::RecordsExportRequest request;
  switch (kind) {
    case ExportKind::measurement:
    case ExportKind::csv: return std::nullopt;
    case ExportKind::netcdf: request.of = Of::series; break;
    case ExportKind::logger_csv:
    case ExportKind::logger_netcdf: request.of = Of::logger; break;
    case ExportKind::station_csv:
    case ExportKind::station_netcdf:
    case ExportKind::station_ismn: request.of = Of::station; break;
  }
  switch (kind) {
    case ExportKind::logger_csv:
    case ExportKind::station_csv: request.files.format = formats::FileFormat::csv; break;
    case ExportKind::station_ismn: request.files.format = formats::FileFormat::ismn; break;
    default: request.files.format = formats::FileFormat::netcdf; break;
  }
  return request;
}

}  // namespace

SeriesDialog::SeriesDialog(FormView& view, std::unique_ptr<archive::Archive> archive)
    : QDialog(&view), view_(view), archive_(std::move(archive)) {
  setObjectName(QString::fromLatin1(kDialogName));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(tr("Series in the archive - %1").arg(Utf8(archive_->Location())));
  table_ = new QTableWidget(0, kColumns);
  table_->setObjectName(QStringLiteral("ArchiveSeriesTable"));
  table_->setHorizontalHeaderLabels({tr("Series"), tr("Station"), tr("Logger"), tr("First record"),
                                     tr("Last record"), tr("UTC"), tr("Records"), tr("Interval"),
                                     tr("In the logger"), tr("First sector"), tr("Archive id"),
                                     tr("Flags")});
  // One numbering in sight: the logger's own, where a sync of this run met
  // the series. The archive cannot know it otherwise (the logger may have
  // written over the series since), so there the first sector and record
  // tell the series, and the archive's id stands under its own name.
  table_->horizontalHeaderItem(kLoggerNumber)
      ->setToolTip(tr("the logger's own number of the series: 0 the newest, as the window's "
                      "series list counts; - where no sync of this run met it"));
  table_->horizontalHeaderItem(kFirstSector)
      ->setToolTip(tr("the sector of the logger's flash the series started in"));
  table_->horizontalHeaderItem(kArchiveId)->setToolTip(ArchiveIdTip());
  table_->horizontalHeaderItem(kFlags)->setToolTip(
      tr("the operator's flags in force on the series' records: each with its number, reason, "
         "channels and span in UTC"));
  table_->verticalHeader()->hide();
  // The arrows go from cell to cell; Tab leaves the table.
  table_->setTabKeyNavigation(false);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->horizontalHeader()->setStretchLastSection(true);
  status_ = new QLabel;
  status_->setObjectName(QStringLiteral("ArchiveSeriesStatus"));
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  export_ = new QPushButton(tr("&Export..."));
  export_->setObjectName(QStringLiteral("ExportSeries"));
  export_->setToolTip(
      tr("the selected series, its whole logger or its whole station into a measurement file, "
         "CSV, netCDF or ISMN"));
  plot_ = new QPushButton(tr("&Plot"));
  plot_->setObjectName(QStringLiteral("PlotSeries"));
  plot_->setToolTip(tr("the selected series in the plot window"));
  auto* close = new QPushButton(tr("&Close"));
  connect(export_, &QPushButton::clicked, this, &SeriesDialog::ExportClicked);
  connect(plot_, &QPushButton::clicked, this, &SeriesDialog::PlotClicked);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(table_, &QTableWidget::cellDoubleClicked, this, &SeriesDialog::PlotClicked);
  connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
    const bool selected = SelectedSeries().has_value();
    export_->setEnabled(selected);
    plot_->setEnabled(selected);
  });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(export_);
  buttons->addWidget(plot_);
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_, 1);
  layout->addWidget(status_);
  layout->addLayout(buttons);
  resize(760, 320);
  Reload();
}

void SeriesDialog::Reload() {
  const std::optional<archive::SeriesId> selected = SelectedSeries();
  std::vector<app::SeriesRow> rows;
  try {
    rows = app::SeriesRows(*archive_, view_.Form().Holdings());
  } catch (const archive::ArchiveError& error) {
    Tell(Utf8(error.what()), true);
  }
  table_->setRowCount(0);
  const auto& sync = view_.Form().LastSync();
  const std::map<archive::SeriesId, int> numbers =
      sync ? app::LoggerSeriesNumbers(*sync) : std::map<archive::SeriesId, int>();
  int select = -1;
  for (const app::SeriesRow& series : rows) {
    const int row = table_->rowCount();
    table_->insertRow(row);
    const auto number = numbers.find(series.series);
    table_->setItem(
        row, kLoggerNumber,
        ShownCell(number == numbers.end() ? QStringLiteral("-") : QString::number(number->second),
                  true));
    table_->setItem(row, 1, ShownCell(Utf8(series.station)));
    table_->setItem(row, 2, ShownCell(Utf8(series.logger)));
    table_->setItem(row, 3, ShownCell(Utf8(series.first)));
    table_->setItem(row, 4, ShownCell(Utf8(series.last)));
    table_->setItem(row, 5, ShownCell(Utf8(series.utc_span)));
    table_->setItem(row, 6, ShownCell(QString::number(series.records), true));
    table_->setItem(row, 7, ShownCell(Utf8(series.interval)));
    table_->setItem(row, 8, ShownCell(QString::fromLatin1(app::HoldingText(series.held))));
    table_->setItem(row, kFirstSector, ShownCell(QString::number(series.first_sector), true));
    auto* id = ShownCell(QString::number(series.series), true);
    id->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(series.series));
    table_->setItem(row, kArchiveId, id);
    QStringList flags;
    for (const archive::OperatorFlag& flag : series.flags) flags << Utf8(exports::FlagText(flag));
    auto* flagged = ShownCell(flags.join(QStringLiteral("; ")));
    flagged->setToolTip(flags.join(QLatin1Char('\n')));
    table_->setItem(row, kFlags, flagged);
    if (selected == series.series) select = row;
  }
  table_->resizeColumnsToContents();
  // The newest series, unless one was chosen before.
  if (select < 0) select = table_->rowCount() - 1;
  if (select >= 0) table_->selectRow(select);
  const bool any = SelectedSeries().has_value();
  export_->setEnabled(any);
  plot_->setEnabled(any);
  if (rows.empty() && status_->text().isEmpty())
    status_->setText(tr("The archive holds no series yet."));
}

std::string SeriesDialog::SelectedStation() const {
  const QList<QTableWidgetItem*> items = table_->selectedItems();
  for (const QTableWidgetItem* item : items)
    if (item->column() == 1) return item->text().toStdString();
  return {};
}

std::optional<archive::SeriesId> SeriesDialog::SelectedSeries() const {
  const QList<QTableWidgetItem*> items = table_->selectedItems();
  for (const QTableWidgetItem* item : items)
    if (item->column() == kArchiveId) return item->data(Qt::UserRole).toLongLong();
  return std::nullopt;
}

void SeriesDialog::Tell(const QString& text, bool failed) {
  status_->setText(text);
  if (failed) QMessageBox::warning(this, Title(), text);
}

std::optional<exports::ExportOutcome> SeriesDialog::Export(const exports::ExportRequest& request) {
  try {
    return exports::ExportSeries(*archive_, request);
  } catch (const archive::ArchiveError& error) {
    Tell(Utf8(error.what()), true);
    return std::nullopt;
  }
}

void SeriesDialog::ExportClicked() {
  const std::optional<archive::SeriesId> series = SelectedSeries();
  if (!series) return;
  std::optional<archive::SeriesInfo> info;
  try {
    info = archive_->GetSeries(*series);
  } catch (const archive::ArchiveError& error) {
    Tell(Utf8(error.what()), true);
    return;
  }
  if (!info) {
    Tell(Utf8(exports::ExportText(exports::UnknownSeries(*series, archive_->Location()))), true);
    return;
  }
  const std::string station = SelectedStation();
  QFileDialog chooser(this, tr("Export the series of archive id %1").arg(*series),
                      QDir::currentPath());
  chooser.setObjectName(QStringLiteral("ExportFile"));
  chooser.setAcceptMode(QFileDialog::AcceptSave);
  chooser.setFileMode(QFileDialog::AnyFile);
  const std::vector<ExportChoice> choices = ExportChoices(!station.empty());
  QStringList filters;
  for (const ExportChoice& choice : choices) filters.push_back(choice.filter);
  chooser.setNameFilters(filters);
  const auto proposed = [&](qsizetype filter) {
    const std::string logger = formats::SafeNamePart(info->key.logger);
    const std::string measurement =
        exports::ExportFileName(info->key, exports::ExportFormat::measurement);
    switch (choices[static_cast<std::size_t>(std::max<qsizetype>(filter, 0))].kind) {
      case ExportKind::measurement: break;
      case ExportKind::csv:
        return Utf8(exports::ExportFileName(info->key, exports::ExportFormat::csv));
      case ExportKind::netcdf: return Utf8(measurement.substr(0, measurement.size() - 4) + ".nc");
      case ExportKind::logger_csv: return Utf8(logger + ".csv");
      case ExportKind::logger_netcdf: return Utf8(logger + ".nc");
      case ExportKind::station_csv: return Utf8(formats::SafeNamePart(station) + ".csv");
      case ExportKind::station_netcdf: return Utf8(formats::SafeNamePart(station) + ".nc");
      case ExportKind::station_ismn: return QStringLiteral("ISMN");
    }
    return Utf8(measurement);
  };
  chooser.selectFile(proposed(0));
  // The proposed name follows the kind of file chosen.
  connect(&chooser, &QFileDialog::filterSelected, &chooser,
          [&](const QString& filter) { chooser.selectFile(proposed(filters.indexOf(filter))); });
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
  const QString chosen = chooser.selectedFiles().front();
  // As with every file dialog of the window, the folder chosen becomes the
  // current one.
  QDir::setCurrent(QFileInfo(chosen).absolutePath());
  const qsizetype filter = filters.indexOf(chooser.selectedNameFilter());
  const ExportKind kind = choices[static_cast<std::size_t>(std::max<qsizetype>(filter, 0))].kind;
  if (std::optional<formats::RecordsExportRequest> records = RecordsRequestOf(kind)) {
    records->series = *series;
    records->name =
        records->of == formats::RecordsExportRequest::Of::station ? station : info->key.logger;
    records->mode = Mode(view_);
    records->files.output = PathOf(chosen);
    ExportRecords(std::move(*records));
    return;
  }
  exports::ExportRequest request;
  request.series = *series;
  request.format =
      kind == ExportKind::csv ? exports::ExportFormat::csv : exports::ExportFormat::measurement;
  request.mode = Mode(view_);
  request.output = PathOf(chosen);
  const std::optional<exports::ExportOutcome> outcome = Export(request);
  if (!outcome) return;
  Tell(Utf8(exports::ExportText(*outcome)), outcome->status != exports::ExportStatus::written);
}

void SeriesDialog::ExportRecords(formats::RecordsExportRequest request) {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  request.files.netcdf.source = "datalogger " DATALOGGER_VERSION;
  request.files.created = now;
  request.files.netcdf.history = logger::UtcText(now) + " the window's export";
  exports::ExportOutcome outcome;
  try {
    outcome = formats::ExportRecords(*archive_, request);
  } catch (const archive::ArchiveError& error) {
    Tell(Utf8(error.what()), true);
    return;
  }
  Tell(Utf8(exports::ExportText(outcome)), outcome.status != exports::ExportStatus::written);
}

void SeriesDialog::PlotClicked() {
  const std::optional<archive::SeriesId> series = SelectedSeries();
  if (!series) return;
  // The series' measurement file, for the plot window's reader; the folder
  // goes once the plot has read it.
  const QTemporaryDir folder;
  if (!folder.isValid()) {
    Tell(tr("cannot make a temporary folder for the plot: %1").arg(folder.errorString()), true);
    return;
  }
  exports::ExportRequest request;
  request.series = *series;
  request.mode = Mode(view_);
  request.output = PathOf(folder.path());
  const std::optional<exports::ExportOutcome> outcome = Export(request);
  if (!outcome) return;
  if (outcome->status != exports::ExportStatus::written) {
    Tell(Utf8(exports::ExportText(*outcome)), true);
    return;
  }
  status_->clear();
  plotview::ShowPlotOfFile(PathText(outcome->path), &view_);
}

QString ArchiveIdTip() {
  return QObject::tr(
      "the archive's own number for the series: it stays the same as the logger records new "
      "series, when the logger's own number moves on");
}

void ShowArchiveSeries(FormView& view) {
  if (auto* open =
          dynamic_cast<SeriesDialog*>(view.findChild<QDialog*>(QString::fromLatin1(kDialogName)))) {
    open->Reload();
    open->raise();
    open->activateWindow();
    return;
  }
  const std::string& location = view.Form().ArchiveLocation();
  app::OpenedArchive opened = app::OpenArchiveAt(
      location.empty() ? std::nullopt : std::optional(location), archive::Access::kRead);
  if (!opened.archive) {
    QMessageBox::warning(&view, Title(), Utf8(opened.failure));
    return;
  }
  auto* dialog = new SeriesDialog(view, std::move(opened.archive));
  dialog->show();
}

void RefreshArchiveSeries(FormView& view) {
  if (auto* open =
          dynamic_cast<SeriesDialog*>(view.findChild<QDialog*>(QString::fromLatin1(kDialogName))))
    open->Reload();
}

}  // namespace gui
