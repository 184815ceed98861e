// The archive of a revisit, as the sync benches fill it beforehand: the
// bench bus's series without its newest records, synced over the in-memory
// line (virtual time) by the sync itself; and the numbers of a sync line.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "archive/archive.h"
#include "bench_process.h"
#include "collect/sync.h"
#include "logger/flash_block.h"
#include "port/memory_port.h"
#include "sim/sim_bus.h"
#include "sim/sim_flash.h"

namespace bench {

// Records of the bench bus's series in one sector.
inline std::size_t RecordsPerSector() {
  const std::size_t words =
      logger::TFlashSectorHeader::FromMasks(sim::FiveQuantitySeries(0, 0).masks).RecordLength;
  return (logger::kSectorBytes / 2 - logger::kFirstRecordWord) / words;
}

// The bench bus's series of `sectors` without its newest `missing` records,
// synced into the archive at `location`.
inline void FillArchive(const std::string& location, int sectors, std::size_t missing) {
  port::VirtualClock clock;
  port::MemoryLine line{clock};
  sim::SimBus bus;
  sim::SimDevice& logger = bus.AddDevice(254, "T12345FE");
  logger.flash.Record(
      sim::FiveQuantitySeries(0, RecordsPerSector() * static_cast<std::size_t>(sectors) - missing));
  devlink::TDeviceLink link(std::make_unique<port::MemoryPort>(line, &bus, "/dev/bench"), clock);
  link.Open("/dev/bench", devlink::kStartupTimeouts);
  const auto store = archive::OpenArchive(location);
  const collect::LoggerSync done = collect::SyncLogger(link, *store, {254, "T12345FE"}, {}, {});
  if (done.series.size() != 1 || !done.series[0].Complete())
    throw std::runtime_error("the archive for the revisit could not be filled");
}

// FillArchive in a child process of its own: a child's peak resident size
// starts from its parent's, so the bench keeps small what it spawns from.
inline void FillArchiveApart(const std::string& location, int sectors, std::size_t missing) {
  const pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    try {
      FillArchive(location, sectors, missing);
      _exit(0);
    } catch (const std::exception& error) {
      std::cerr << "bench: " << error.what() << '\n';
      _exit(1);
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) Fail("waitpid");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the archive for the revisit could not be filled");
}

// The number after `"key":` in a line of sync's output; none without it.
inline std::optional<std::size_t> Field(const std::string& line, const std::string& key) {
  const std::size_t at = line.find('"' + key + "\":");
  if (at == std::string::npos) return std::nullopt;
  return std::stoul(line.substr(at + key.size() + 3));
}

}  // namespace bench
