#include "app/window_station.h"

#include <variant>

#include "files/whole_file.h"
#include "stations/station_text.h"

namespace app {
namespace {

// The window has one line: a station's port is compared as written.
std::string AsWritten(const std::string& port) { return port; }

StationFileRead ParseText(const std::string& text, const std::string& path) {
  stations::StationFile file = stations::ParseStationFile(text, path, AsWritten);
  StationFileRead read{std::move(file.stations), ""};
  for (const std::string& error : file.errors)
    read.failure += (read.failure.empty() ? "" : "\n") + error;
  return read;
}

}  // namespace

StationFileRead ReadStationFile(const std::string& path) {
  const auto text = files::ReadWholeFile(path, stations::kStationFileSizeLimit);
  if (const auto* error = std::get_if<files::FileError>(&text)) return {{}, error->message};
  StationFileRead read = ParseText(std::get<std::string>(text), path);
  if (read.failure.empty() && read.stations.empty())
    read.failure = path + ": the station file names no station";
  return read;
}

std::optional<std::string> WriteStationFile(const std::string& path,
                                            const std::vector<stations::Station>& stations) {
  const std::string text = stations::StationFileText(stations);
  if (const StationFileRead check = ParseText(text, path); !check.failure.empty())
    return check.failure;
  if (const auto error = files::WriteWholeFile(path, text)) return error->message;
  return std::nullopt;
}

}  // namespace app
