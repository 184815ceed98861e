// The sync into the archive, which the menu "Archive" runs: beyond the 49
// handlers, it works over the window's own link.
#include <optional>
#include <string>

#include "app/archive_open.h"
#include "app/form.h"
#include "collect/sync.h"

namespace app {

void TForm1::SyncArchive(SyncScope scope, const SyncWatch& watch) {
  last_sync_ = ArchiveSync{scope, "", {}, false};
  ArchiveSync& sync = *last_sync_;
  // The location was chosen at start-up, the default one included.
  const std::optional<std::string> location =
      options_.archive.empty() ? std::nullopt : std::optional(options_.archive);
  if (!location) {
    sync.failure = sync_msg::kNoArchive;
    return;
  }
  if (!link_.IsOpen()) {
    sync.failure = sync_msg::kPortClosed;
    return;
  }
  const OpenedArchive opened = OpenArchiveAt(location);
  if (!opened.archive) {
    sync.failure = opened.failure;
    return;
  }
  const std::uint8_t address = link_.Address();
  collect::SyncOptions options;
  // Everything the logger still holds, the older series too.
  options.all_series = true;
  if (scope == SyncScope::current_device) options.addresses = {address};

  collect::SyncHooks hooks;
  hooks.progress = [this, &watch,
                    pace = SyncPaceClock()](const collect::SyncProgress& progress) mutable {
    if (watch.progress) watch.progress(pace.At(progress, clock_.MonotonicUs()));
  };
  hooks.cancel = [this, &sync] {
    if (services_.StopRequested()) sync.stopped = true;
    return sync.stopped;
  };
  hooks.series_done = watch.series_done;
  sync.report = collect::Sync(link_, *opened.archive, options, hooks);
  // The sync addressed each logger in turn.
  link_.SetAddress(address);
  for (const collect::LoggerSync& logger : sync.report.loggers) holdings_.Take(logger);
}

}  // namespace app
