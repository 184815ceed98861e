// The sync into the archive, which the menu "Archive" runs: beyond the 49
// handlers, it works over the window's own link.
#include <memory>

#include "app/form.h"
#include "archive/archive.h"
#include "collect/sync.h"

namespace app {

void TForm1::SyncArchive(SyncScope scope, const SyncWatch& watch) {
  last_sync_ = ArchiveSync{scope, "", {}, false};
  ArchiveSync& sync = *last_sync_;
  if (options_.archive.empty()) {
    sync.failure = sync_msg::kNoArchive;
    return;
  }
  if (!link_.IsOpen()) {
    sync.failure = sync_msg::kPortClosed;
    return;
  }
  std::unique_ptr<archive::Archive> store;
  try {
    store = archive::OpenArchive(options_.archive);
  } catch (const archive::ArchiveError& error) {
    sync.failure = error.what();
    return;
  }
  const std::uint8_t address = link_.Address();
  collect::SyncOptions options;
  // Everything the logger still holds, the older series too.
  options.all_series = true;
  if (scope == SyncScope::current_device) options.addresses = {address};

  collect::SyncHooks hooks;
  // Each series' pace counts from its first block request.
  hooks.progress = [this, &watch, logger = std::string(),
                    started_us = std::int64_t{0}](const collect::SyncProgress& progress) mutable {
    const std::int64_t now = clock_.MonotonicUs();
    if (progress.blocks_done <= 1 || progress.logger != logger) {
      logger = progress.logger;
      started_us = now;
    }
    if (watch.progress) watch.progress(PaceOf(progress, now - started_us));
  };
  hooks.cancel = [this, &sync] {
    if (services_.StopRequested()) sync.stopped = true;
    return sync.stopped;
  };
  hooks.series_done = watch.series_done;
  sync.report = collect::Sync(link_, *store, options, hooks);
  // The sync addressed each logger in turn.
  link_.SetAddress(address);
  for (const collect::LoggerSync& logger : sync.report.loggers) holdings_.Take(logger);
}

}  // namespace app
