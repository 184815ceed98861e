#include "gui/window_memory.h"

#include <system_error>

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include "app/form.h"
#include "gui/form_view.h"

namespace gui {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPortItem = "port/item";
constexpr const char* kPortDevice = "port/device";
constexpr const char* kDialogFolder = "folders/dialogs";
constexpr const char* kMeasurementFolder = "folders/measurements";
constexpr const char* kGeometry = "window/geometry";
constexpr const char* kArchive = "archive/location";
constexpr const char* kStationFile = "station/file";

fs::path CurrentFolder() {
  std::error_code ec;
  return fs::current_path(ec);
}

std::string Bytes(const QString& text) { return QFile::encodeName(text).toStdString(); }
QString Text(const fs::path& path) { return QFile::decodeName(path.string().c_str()); }

// The first of the folders kept that still exists becomes the current one.
void EnterKeptFolder(const QSettings& settings) {
  for (const char* key : {kDialogFolder, kMeasurementFolder}) {
    const QString folder = settings.value(key).toString();
    std::error_code ec;
    if (folder.isEmpty() || !fs::is_directory(Bytes(folder), ec)) continue;
    fs::current_path(Bytes(folder), ec);
    if (!ec) return;
  }
}

std::optional<std::string> KeptPath(const QString& file, const char* key) {
  const QString kept = QSettings(file, QSettings::IniFormat).value(key).toString();
  if (kept.isEmpty()) return std::nullopt;
  return Bytes(kept);
}

void KeepPath(const QString& file, const char* key, const std::string& path) {
  QSettings settings(file, QSettings::IniFormat);
  settings.setValue(key, QFile::decodeName(path.c_str()));
  settings.sync();
}

}  // namespace

QString SettingsFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/datalogger/datalogger.conf");
}

std::optional<std::string> KeptArchive(const QString& file) { return KeptPath(file, kArchive); }
void KeepArchive(const std::string& location, const QString& file) {
  KeepPath(file, kArchive, location);
}
std::optional<std::string> KeptStationFile(const QString& file) {
  return KeptPath(file, kStationFile);
}
void KeepStationFile(const std::string& path, const QString& file) {
  KeepPath(file, kStationFile, path);
}

WindowMemory::WindowMemory(FormView& view, QString file) : view_(view), file_(std::move(file)) {
  const QSettings settings(file_, QSettings::IniFormat);
  const QString item = settings.value(kPortItem).toString();
  if (!item.isEmpty())
    view_.Form().StartWithPort(item.toStdString(), Bytes(settings.value(kPortDevice).toString()));
  EnterKeptFolder(settings);
  start_folder_ = CurrentFolder();
  if (settings.contains(kGeometry)) view_.restoreGeometry(settings.value(kGeometry).toByteArray());
  // A measurement file's name is taken from the folder it was written in.
  view_.OnRefresh([this] {
    const std::string& name = view_.Form().LastMeasurementFile();
    if (name.empty() || name == measurement_seen_) return;
    measurement_seen_ = name;
    std::error_code ec;
    measurement_folder_ = fs::absolute(name, ec).parent_path();
  });
}

void WindowMemory::Save() {
  QSettings settings(file_, QSettings::IniFormat);
  if (const auto& choice = view_.Form().LastPortChoice()) {
    settings.setValue(kPortItem, QString::fromStdString(choice->item));
    settings.setValue(kPortDevice, QFile::decodeName(choice->device.c_str()));
  }
  // Only dialogs change the current folder.
  if (const fs::path now = CurrentFolder(); !now.empty() && now != start_folder_)
    settings.setValue(kDialogFolder, Text(now));
  if (measurement_folder_) settings.setValue(kMeasurementFolder, Text(*measurement_folder_));
  settings.setValue(kGeometry, view_.saveGeometry());
  settings.sync();
}

}  // namespace gui
