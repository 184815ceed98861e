// The sync of one recorded series: its records that the archive does not
// hold yet, read from the logger's flash over the series' own sectors and
// stored block by block with the position they reach.
//
// Block 0 of the series' first sector names it (the logger, that sector,
// the time of its first record). A series the archive holds is read again
// from its stored position: the block where its last stored record begins.
// The records of that block must match the archive up to that record (else
// the series is reported as "archive mismatch" and nothing is stored);
// reading goes on from there to the end mark, or to the end of the series'
// sectors. A series whose first sectors the ring has overwritten since the
// last sync is found by its stored position, checked the same way, and
// goes on in the archive as the same series.
//
// Every readout keeps the readout's rules (logger::TFlashReadout). A block
// that comes short or garbled is asked again, from the stored position, up
// to `retries` times; silence or a gone line ends the series with
// "no answer"; the cancel check is asked between two blocks. When no block
// fails, the series takes one readout: named, placed, checked and stored
// on the way.
#pragma once

#include <cstddef>
#include <string>

#include "archive/archive.h"
#include "collect/sync_result.h"
#include "link/device_link.h"
#include "logger/recorded_series.h"

namespace collect {

struct SeriesTask {
  std::string logger;              // the identity in the archive
  logger::TRecordedSeries listed;  // as the logger state lists it
};

// The series' own sectors, from its first: as many as its size takes, at
// most the whole ring.
std::size_t SectorCount(const logger::TRecordedSeries& listed);

// The link's address is the logger's. ArchiveErrors are caught: they end
// the series with "archive failed" and the archive's message.
SeriesSync SyncSeries(devlink::TDeviceLink& link, archive::Archive& archive, const SeriesTask& task,
                      unsigned retries, const SyncHooks& hooks);

}  // namespace collect
