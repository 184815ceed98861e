#include "gui/station_dialog.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/form.h"
#include "app/window_station.h"
#include "gui/form_view.h"
#include "gui/window_memory.h"
#include "logger/utc_time.h"
#include "stations/station_file.h"

namespace gui {
namespace {

constexpr const char* kDialogName = "Station";

QString Utf8(const std::string& text) { return QString::fromUtf8(text); }
std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }
QString PathText(const std::string& path) { return QFile::decodeName(path.c_str()); }
std::string PathOf(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString Number(const std::optional<double>& value) {
  return value ? QString::number(*value, 'g', 10) : QString();
}

// A list as the operator types it: "0.05, 0.10 0.20".
QStringList Items(const QString& text) {
  return text.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts);
}

// "0.05", a range "0.1-0.3".
QString DepthText(const archive::Depth& depth) {
  const QString from = QString::number(depth.from, 'g', 10);
  if (depth.from == depth.to) return from;
  return from + QLatin1Char('-') + QString::number(depth.to, 'g', 10);
}

// A depth as DepthText writes it; nullopt for anything else. The range's
// dash is none of an exponent's ("1e-05").
std::optional<archive::Depth> DepthOfText(const QString& text) {
  static const QRegularExpression dash(QStringLiteral("(?<![eE])-"));
  const QStringList ends = text.trimmed().split(dash);
  if (ends.size() > 2) return std::nullopt;
  bool from_ok = false;
  bool to_ok = false;
  const double from = ends.front().trimmed().toDouble(&from_ok);
  const double to = ends.back().trimmed().toDouble(&to_ok);
  if (!from_ok || !to_ok) return std::nullopt;
  return archive::Depth{from, to};
}

// The logger's columns.
enum Column { kLoggerId, kDepths, kSensors, kSince, kColumns };

class StationDialog final : public QDialog {
 public:
  explicit StationDialog(FormView& view) : QDialog(&view), view_(view) {
    setObjectName(QString::fromLatin1(kDialogName));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Station"));
    file_ = new QLabel;
    file_->setObjectName(QStringLiteral("StationFilePath"));
    file_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* fields = new QFormLayout;
    fields->addRow(tr("Station file:"), file_);
    fields->addRow(tr("&Name:"), name_ = Field("StationName", tr("as the exports name it")));
    fields->addRow(tr("&Latitude:"),
                   latitude_ = Field("StationLatitude", tr("degrees north, such as 47.8912")));
    fields->addRow(tr("L&ongitude:"),
                   longitude_ = Field("StationLongitude", tr("degrees east, such as 12.1234")));
    fields->addRow(tr("&Elevation:"),
                   elevation_ = Field("StationElevation", tr("metres above sea level")));
    fields->addRow(tr("&UTC offset:"),
                   offset_ = Field("StationUtcOffset", tr("the loggers' standard time, +01:00")));
    loggers_ = new QTableWidget(0, kColumns);
    loggers_->setObjectName(QStringLiteral("StationLoggers"));
    loggers_->setHorizontalHeaderLabels(
        {tr("Logger"), tr("Depths (m), channel 1, 2, ..."), tr("Sensors"), tr("Since (UTC)")});
    loggers_->horizontalHeaderItem(kLoggerId)->setToolTip(tr("its serial number, or its address"));
    loggers_->horizontalHeaderItem(kDepths)->setToolTip(
        tr("a depth, or a range from-to for a probe across it: 0.05, 0.1-0.3"));
    loggers_->horizontalHeaderItem(kSince)->setToolTip(
        tr("when the probes were installed, such as 2026-05-01T10:00:00Z; empty: from the "
           "sync that first notes them"));
    loggers_->verticalHeader()->hide();
    loggers_->horizontalHeader()->setStretchLastSection(true);
    loggers_->setTabKeyNavigation(false);
    auto* add = Button("StationAddLogger", tr("&Add logger"));
    auto* remove = Button("StationRemoveLogger", tr("&Remove logger"));
    auto* open = Button("StationOpen", tr("O&pen..."));
    auto* save = Button("StationSave", tr("&Save"));
    auto* close = Button("StationClose", tr("&Close"));
    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("StationMessage"));
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    connect(add, &QPushButton::clicked, this,
            [this] { loggers_->insertRow(loggers_->rowCount()); });
    connect(remove, &QPushButton::clicked, this, [this] {
      if (loggers_->currentRow() >= 0) loggers_->removeRow(loggers_->currentRow());
    });
    connect(open, &QPushButton::clicked, this, [this] { OpenClicked(); });
    connect(save, &QPushButton::clicked, this, [this] { SaveClicked(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* logger_buttons = new QHBoxLayout;
    logger_buttons->addWidget(add);
    logger_buttons->addWidget(remove);
    logger_buttons->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(open);
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(loggers_, 1);
    layout->addLayout(logger_buttons);
    layout->addWidget(message_);
    layout->addLayout(buttons);
    resize(560, 420);

    const std::string& kept = view_.Form().StationFile();
    if (!kept.empty()) {
      Load(kept);
    } else {
      station_.port = PortOfWindow();
      Show();
    }
  }

 private:
  QLineEdit* Field(const char* name, const QString& hint) {
    auto* field = new QLineEdit;
    field->setObjectName(QString::fromLatin1(name));
    field->setPlaceholderText(hint);
    return field;
  }
  QPushButton* Button(const char* name, const QString& text) {
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
  }

  // A new station is the station of the window's line.
  std::string PortOfWindow() const {
    const std::string& device = view_.Form().PortDevice();
    return device.empty() ? view_.Form().PortName() : device;
  }

  void Tell(const QString& text) { message_->setText(text); }

  // The file's first station into the fields; its others are written
  // back as they were.
  void Load(const std::string& path) {
    path_ = path;
    app::StationFileRead read = app::ReadStationFile(path);
    if (!read.failure.empty()) {
      station_ = {};
      station_.port = PortOfWindow();
      others_.clear();
      Show();
      Tell(Utf8(read.failure));
      return;
    }
    station_ = read.stations.front();
    others_.assign(read.stations.begin() + 1, read.stations.end());
    Show();
    Tell(QString());
  }

  void Show() {
    file_->setText(path_.empty() ? tr("not saved yet") : PathText(path_));
    name_->setText(station_.name == station_.port ? QString() : Utf8(station_.name));
    latitude_->setText(Number(station_.latitude));
    longitude_->setText(Number(station_.longitude));
    elevation_->setText(Number(station_.elevation));
    offset_->setText(station_.utc_offset_s ? Utf8(logger::UtcOffsetText(*station_.utc_offset_s))
                                           : QString());
    loggers_->setRowCount(0);
    for (const stations::StationLogger& logger : station_.loggers) {
      const int row = loggers_->rowCount();
      loggers_->insertRow(row);
      loggers_->setItem(row, kLoggerId,
                        new QTableWidgetItem(logger.entry ? Utf8(*logger.entry)
                                                          : QString::number(*logger.address)));
      QStringList depths, sensors;
      for (const archive::Depth& depth : logger.depths) depths << DepthText(depth);
      for (const std::string& sensor : logger.sensors) sensors << Utf8(sensor);
      loggers_->setItem(row, kDepths, new QTableWidgetItem(depths.join(QStringLiteral(", "))));
      loggers_->setItem(row, kSensors, new QTableWidgetItem(sensors.join(QStringLiteral(", "))));
      loggers_->setItem(
          row, kSince,
          new QTableWidgetItem(logger.since ? Utf8(logger::UtcText(*logger.since)) : QString()));
    }
  }

  QString Cell(int row, int column) const {
    const QTableWidgetItem* item = loggers_->item(row, column);
    return item != nullptr ? item->text().trimmed() : QString();
  }

  // The fields as a station; what keeps them from being one, else "". The
  // ranges and the rest are the station file reader's to check.
  QString Take(stations::Station& station) const {
    const auto number = [](QLineEdit* field, const QString& what, std::optional<double>& value) {
      const QString text = field->text().trimmed();
      value.reset();
      if (text.isEmpty()) return QString();
      bool ok = false;
      value = text.toDouble(&ok);
      return ok ? QString()
                : tr("the %1 must be a number, such as %2").arg(what, field->placeholderText());
    };
    station.name = Utf8(name_->text().trimmed());
    if (station.name.empty()) station.name = station.port;
    for (const QString& fault : {number(latitude_, tr("latitude"), station.latitude),
                                 number(longitude_, tr("longitude"), station.longitude),
                                 number(elevation_, tr("elevation"), station.elevation)})
      if (!fault.isEmpty()) return fault;
    station.utc_offset_s.reset();
    if (const QString offset = offset_->text().trimmed(); !offset.isEmpty()) {
      station.utc_offset_s = logger::ParseUtcOffset(Utf8(offset));
      if (!station.utc_offset_s)
        return tr("the UTC offset must be the loggers' standard time as +HH:MM, such as +01:00");
    }
    const std::vector<stations::StationLogger> shown = std::move(station.loggers);
    station.loggers.clear();
    for (int row = 0; row < loggers_->rowCount(); ++row) {
      const QString id = Cell(row, kLoggerId);
      bool empty = true;
      for (int column = 0; column < kColumns; ++column)
        empty = empty && Cell(row, column).isEmpty();
      if (empty) continue;
      stations::StationLogger logger;
      bool is_address = false;
      const uint address = id.toUInt(&is_address);
      if (is_address && address <= 255)
        logger.address = static_cast<std::uint8_t>(address);
      else if (is_address || id.isEmpty())
        return tr("logger %1: give its serial number, or its address from 0 to 255").arg(row + 1);
      else
        logger.entry = Utf8(id);
      for (const QString& text : Items(Cell(row, kDepths))) {
        const std::optional<archive::Depth> depth = DepthOfText(text);
        if (!depth)
          return tr("logger %1: each depth must be a number of metres, such as 0.05, or a range "
                    "such as 0.1-0.3")
              .arg(row + 1);
        logger.depths.push_back(*depth);
      }
      for (const QString& sensor : Items(Cell(row, kSensors)))
        logger.sensors.push_back(Utf8(sensor.trimmed()));
      if (const QString since = Cell(row, kSince); !since.isEmpty()) {
        logger.since = logger::ParseUtcTime(Utf8(since));
        if (!logger.since || !since.endsWith(QLatin1Char('Z')))
          return tr("logger %1: since must be the installation's time in UTC, such as "
                    "2026-05-01T10:00:00Z")
              .arg(row + 1);
      }
      // The keys the dialog does not show stay those of the same logger.
      const auto same = std::find_if(shown.begin(), shown.end(), [&](const auto& one) {
        return one.address == logger.address && one.entry == logger.entry;
      });
      if (same != shown.end()) {
        logger.serials = same->serials;
        logger.saturation = same->saturation;
      }
      station.loggers.push_back(std::move(logger));
    }
    return QString();
  }

  void OpenClicked() {
    QFileDialog chooser(this, tr("Open station file"), QDir::currentPath());
    chooser.setObjectName(QStringLiteral("StationFileOpen"));
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setNameFilters({tr("station file (*.toml)"), tr("all files (*)")});
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
    const QString chosen = chooser.selectedFiles().front();
    QDir::setCurrent(QFileInfo(chosen).absolutePath());
    Load(PathOf(chosen));
    if (message_->text().isEmpty()) Use(tr("opened"));
  }

  void SaveClicked() {
    stations::Station station = station_;
    if (const QString fault = Take(station); !fault.isEmpty()) {
      Tell(fault);
      return;
    }
    std::string path = path_;
    if (path.empty()) {
      QFileDialog chooser(this, tr("Save station file"), QDir::currentPath());
      chooser.setObjectName(QStringLiteral("StationFileSave"));
      chooser.setAcceptMode(QFileDialog::AcceptSave);
      chooser.setFileMode(QFileDialog::AnyFile);
      chooser.setNameFilters({tr("station file (*.toml)"), tr("all files (*)")});
      chooser.setDefaultSuffix(QStringLiteral("toml"));
      chooser.selectFile(QStringLiteral("station.toml"));
      if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
      const QString chosen = chooser.selectedFiles().front();
      QDir::setCurrent(QFileInfo(chosen).absolutePath());
      path = PathOf(chosen);
    }
    std::vector<stations::Station> all{station};
    all.insert(all.end(), others_.begin(), others_.end());
    if (const std::optional<std::string> failure = app::WriteStationFile(path, all)) {
      Tell(Utf8(*failure));
      return;
    }
    station_ = std::move(station);
    path_ = path;
    Show();
    Use(tr("saved"));
  }

  // The file is the window's station file from now on, and at the next start.
  void Use(const QString& done) {
    view_.Form().SetStationFile(path_);
    KeepStationFile(path_);
    Tell(tr("%1 %2; every sync from now on notes the station %3 in the archive")
             .arg(done, PathText(path_), Utf8(station_.name)));
  }

  FormView& view_;
  std::string path_;
  stations::Station station_;
  std::vector<stations::Station> others_;
  QLabel* file_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* latitude_ = nullptr;
  QLineEdit* longitude_ = nullptr;
  QLineEdit* elevation_ = nullptr;
  QLineEdit* offset_ = nullptr;
  QTableWidget* loggers_ = nullptr;
  QLabel* message_ = nullptr;
};

}  // namespace

void ShowStation(FormView& view) {
  if (auto* open = view.findChild<QDialog*>(QString::fromLatin1(kDialogName))) {
    open->raise();
    open->activateWindow();
    return;
  }
  (new StationDialog(view))->show();
}

}  // namespace gui
