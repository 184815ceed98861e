#include "app/window_station.h"

#include <variant>

#include "files/whole_file.h"
#include "stations/station_text.h"

namespace app {
namespace {

// The window has one line: a station's port is compared as written.
std::string AsWritten(const std::string& port) { return port; }

// The faults one a line.
std::string Lines(const std::vector<std::string>& errors) {
  std::string lines;
  for (const std::string& error : errors) lines += (lines.empty() ? "" : "\n") + error;
  return lines;
}

StationFileRead ParseText(const std::string& text, const std::string& path) {
  stations::StationFile file = stations::ParseStationFile(text, path, AsWritten);
  return {std::move(file.stations), Lines(file.errors)};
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

StationFileRead ReadStationFileForSync(const std::string& path,
                                       std::chrono::system_clock::time_point now) {
  StationFileRead read = ReadStationFile(path);
  if (read.failure.empty()) read.failure = Lines(stations::SinceFaults(read.stations, path, now));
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
