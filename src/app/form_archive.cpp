// The sync into the archive, which the menu "Archive" runs: beyond the 49
// handlers, it works over the window's own link.
#include <chrono>
#include <optional>
#include <string>

#include "app/archive_open.h"
#include "app/form.h"
#include "app/form_impl.h"
#include "app/station_note.h"
#include "app/window_station.h"
#include "collect/sync.h"

namespace app {

std::optional<std::string> TForm1::OpenArchive(const std::string& location) {
  const OpenedArchive opened = OpenArchiveAt(location);
  if (!opened.archive) return opened.failure;
  impl_->options_.archive = location;
  return std::nullopt;
}

const std::string& TForm1::StationFile() const { return impl_->options_.station_file; }
void TForm1::SetStationFile(const std::string& path) { impl_->options_.station_file = path; }

void TForm1::SyncArchive(SyncScope scope, const SyncWatch& watch) {
  impl_->last_sync_ = ArchiveSync{scope, "", {}, false};
  ArchiveSync& sync = *impl_->last_sync_;
  // The location was chosen at start-up, the default one included.
  const std::optional<std::string> location =
      impl_->options_.archive.empty() ? std::nullopt : std::optional(impl_->options_.archive);
  if (!location) {
    sync.failure = sync_msg::kNoArchive;
    return;
  }
  if (!impl_->link_.IsOpen()) {
    sync.failure = sync_msg::kPortClosed;
    return;
  }
  // The station is read before the sync, so that a fault of its file is
  // told before anything is collected without it.
  std::optional<stations::Station> station;
  if (!impl_->options_.station_file.empty()) {
    StationFileRead read =
        ReadStationFileForSync(impl_->options_.station_file, std::chrono::system_clock::now());
    if (!read.failure.empty()) {
      sync.failure = read.failure;
      return;
    }
    station = std::move(read.stations.front());
  }
  const OpenedArchive opened = OpenArchiveAt(location);
  if (!opened.archive) {
    sync.failure = opened.failure;
    return;
  }
  const std::uint8_t address = impl_->link_.Address();
  collect::SyncOptions options;
  // As collect visits the station; the window's line keeps its own times.
  if (station) {
    options.utc_offset_s = station->utc_offset_s;
    options.clock_max_drift = station->clock_max_drift;
  }
  // Everything the logger still holds, the older series too.
  options.all_series = true;
  if (scope == SyncScope::current_device) options.addresses = {address};

  collect::SyncHooks hooks;
  hooks.progress = [this, &watch,
                    pace = SyncPaceClock()](const collect::SyncProgress& progress) mutable {
    if (watch.progress) watch.progress(pace.At(progress, impl_->clock_.MonotonicUs()));
  };
  hooks.cancel = [this, &sync] {
    if (impl_->services_.StopRequested()) sync.stopped = true;
    return sync.stopped;
  };
  hooks.series_done = watch.series_done;
  sync.report = collect::Sync(impl_->link_, *opened.archive, options, hooks);
  // The sync addressed each logger in turn.
  impl_->link_.SetAddress(address);
  if (station && !sync.report.targets.empty()) {
    try {
      NoteStation(*opened.archive, *station, sync.report);
    } catch (const archive::ArchiveError& error) {
      sync.failure = error.what();
    }
  }
  for (const collect::LoggerSync& logger : sync.report.loggers) impl_->holdings_.Take(logger);
}

}  // namespace app
