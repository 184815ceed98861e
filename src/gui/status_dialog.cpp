#include "gui/status_dialog.h"

#include <QBrush>
#include <QColor>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

#include "app/archive_sync.h"
#include "app/form.h"
#include "archive/archive.h"
#include "collect/logger_status.h"
#include "gui/form_view.h"
#include "gui/table_cell.h"
#include "logger/clock_drift.h"
#include "logger/utc_time.h"

namespace gui {
namespace {

constexpr const char* kDialogName = "StationStatus";

QString Utf8(const std::string& text) { return QString::fromUtf8(text); }

// Light enough for the text on it, in the colours of a traffic light.
QColor StateColour(collect::LoggerState state) {
  switch (state) {
    case collect::LoggerState::ok: return {0xC8, 0xE6, 0xC9};
    case collect::LoggerState::late: return {0xFF, 0xE0, 0xB2};
    case collect::LoggerState::failing: return {0xFF, 0xCD, 0xD2};
  }
  return {};
}

// "10 min", "2 h 5 min", "3 d 4 h": the age of a record.
QString AgeText(std::int64_t seconds) {
  if (seconds < 0) return QObject::tr("ahead");
  const std::int64_t minutes = seconds / 60;
  if (minutes < 60) return QObject::tr("%1 min").arg(minutes);
  if (minutes < 24 * 60) return QObject::tr("%1 h %2 min").arg(minutes / 60).arg(minutes % 60);
  return QObject::tr("%1 d %2 h").arg(minutes / 1440).arg(minutes / 60 % 24);
}

// A selected row keeps its state's colour, a shade darker, so that the
// state still shows on the row the operator looks at.
class StateColourDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem kept(option);
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.canConvert<QBrush>()) {
      kept.palette.setColor(QPalette::Highlight, background.value<QBrush>().color().darker(120));
      kept.palette.setColor(QPalette::HighlightedText, kept.palette.color(QPalette::Text));
    }
    QStyledItemDelegate::paint(painter, kept, index);
  }
};

class StatusDialog final : public QDialog {
 public:
  StatusDialog(FormView& view, std::unique_ptr<archive::Archive> archive)
      : QDialog(&view), archive_(std::move(archive)) {
    setObjectName(QString::fromLatin1(kDialogName));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Station status - %1").arg(Utf8(archive_->Location())));
    table_ = new QTableWidget(0, 10);
    table_->setObjectName(QStringLiteral("StationStatusTable"));
    table_->setHorizontalHeaderLabels({tr("Station"), tr("Logger"), tr("State"), tr("Last visit"),
                                       tr("Failed visits"), tr("Newest record"), tr("Age"),
                                       tr("Clock drift"), tr("Records"), tr("Series")});
    table_->verticalHeader()->hide();
    // The arrows go from cell to cell; Tab leaves the table.
    table_->setTabKeyNavigation(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setItemDelegate(new StateColourDelegate(table_));
    table_->horizontalHeaderItem(7)->setToolTip(tr("+: the logger's clock ahead of the PC's"));
    table_->horizontalHeader()->setStretchLastSection(true);
    auto* refresh = new QPushButton(tr("&Refresh"));
    refresh->setObjectName(QStringLiteral("RefreshStatus"));
    auto* close = new QPushButton(tr("&Close"));
    connect(refresh, &QPushButton::clicked, this, [this] { Reload(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(refresh);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    resize(900, 320);
  }

  // The table anew from the archive; false after telling why it cannot be read.
  bool Reload() {
    std::vector<collect::StatusRow> rows;
    try {
      rows =
          collect::StatusRows(*archive_, std::chrono::system_clock::now(), collect::kDefaultMaxAge);
    } catch (const archive::ArchiveError& error) {
      QMessageBox::warning(this, QString::fromUtf8(app::kApplicationTitle), Utf8(error.what()));
      return false;
    }
    table_->setRowCount(0);
    for (const collect::StatusRow& line : rows) {
      const archive::LoggerSummary& logger = line.logger;
      const collect::LoggerStatus& status = line.status;
      const int row = table_->rowCount();
      table_->insertRow(row);
      const auto cell = [&](int column, const QString& text, bool number = false) {
        QTableWidgetItem* item = ShownCell(text, number);
        item->setBackground(QBrush(StateColour(status.state)));
        table_->setItem(row, column, item);
      };
      QString state = QString::fromLatin1(collect::StateText(status.state).data());
      if (status.state == collect::LoggerState::failing) state += ": " + Utf8(logger.error);
      cell(0, logger.station ? Utf8(*logger.station) : QString());
      cell(1, Utf8(logger.logger));
      cell(2, state);
      cell(3, status.last_visit_utc ? Utf8(logger::UtcText(*status.last_visit_utc)) : QString());
      cell(4, QString::number(logger.failed_visits), true);
      cell(5, status.last_record_utc ? Utf8(logger::UtcText(*status.last_record_utc)) : QString());
      cell(6, status.record_age_s ? AgeText(*status.record_age_s) : QString(), true);
      cell(7, logger.clock_drift ? Utf8(logger::ShortDriftText(*logger.clock_drift)) : QString(),
           true);
      cell(8, QString::number(logger.records), true);
      cell(9, QString::number(logger.series), true);
    }
    table_->resizeColumnsToContents();
    return true;
  }

 private:
  std::unique_ptr<archive::Archive> archive_;
  QTableWidget* table_ = nullptr;
};

}  // namespace

void ShowStationStatus(FormView& view) {
  if (auto* open =
          dynamic_cast<StatusDialog*>(view.findChild<QDialog*>(QString::fromLatin1(kDialogName)))) {
    open->Reload();
    open->raise();
    open->activateWindow();
    return;
  }
  const QString title = QString::fromUtf8(app::kApplicationTitle);
  const std::string& location = view.Form().ArchiveLocation();
  if (location.empty()) {
    QMessageBox::warning(&view, title, Utf8(app::sync_msg::kNoArchive));
    return;
  }
  std::unique_ptr<archive::Archive> archive;
  try {
    archive = archive::OpenArchive(location, {.access = archive::Access::kRead});
  } catch (const archive::ArchiveError& error) {
    QMessageBox::warning(&view, title, Utf8(error.what()));
    return;
  }
  auto* dialog = new StatusDialog(view, std::move(archive));
  if (dialog->Reload()) {
    dialog->show();
  } else {
    dialog->deleteLater();
  }
}

}  // namespace gui
