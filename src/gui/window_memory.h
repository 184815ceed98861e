// What the window keeps between runs, in an INI file
// ($XDG_CONFIG_HOME/datalogger/datalogger.conf, else
// ~/.config/datalogger/datalogger.conf):
//
//   port/item, port/device   the port chosen last from the port menu: its
//                            item (com31, port_ttyUSB0, OtherPort1) and the
//                            device it opened; start-up opens it in place
//                            of com5 (a com item through its name's link)
//   folders/dialogs          the folder of the last file chosen in a dialog
//   folders/measurements     the folder of the last measurement file
//   archive/location         the archive chosen last (Archive > Open
//                            archive...); start-up takes it when no
//                            --archive is given
//   station/file             the station file chosen last (Archive >
//                            Station...); the window's sync notes its station
//   window/geometry          size and place
//
// The window starts in the dialogs' folder (else the measurements'): the
// file dialogs open in the current folder and measurement files land there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <QString>

namespace gui {

class FormView;

QString SettingsFile();

// What Archive > Open archive... chose last; none before a choice.
std::optional<std::string> KeptArchive(const QString& file = SettingsFile());
// Kept at once: the choice holds for the next start, however this run ends.
void KeepArchive(const std::string& location, const QString& file = SettingsFile());
// What Archive > Station... opened or saved last, kept likewise.
std::optional<std::string> KeptStationFile(const QString& file = SettingsFile());
void KeepStationFile(const std::string& path, const QString& file = SettingsFile());

class WindowMemory {
 public:
  // Restores what the last run kept into `view` and its model; before
  // start-up (Create), after the ports have been looked for.
  explicit WindowMemory(FormView& view, QString file = SettingsFile());
  // Keeps what this run changed.
  void Save();

 private:
  FormView& view_;
  QString file_;
  std::filesystem::path start_folder_;
  std::string measurement_seen_;
  std::optional<std::filesystem::path> measurement_folder_;
};

}  // namespace gui
