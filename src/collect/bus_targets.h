// The loggers a sync works on: the bus search as a procedure (the broadcast
// "B", its wait, one read of the entries) and the identity each address
// gets from the entries found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "link/device_link.h"

namespace collect {

// Sends "B" to every device, waits the search's 300 ms as the window does,
// then reads the entries (up to 256 characters, 8 an entry, each up to its
// first NUL): the first byte within the port's time-outs, and on until the
// line falls quiet: for a few byte times on a local line, for the port's
// interval time-out on one that may deliver in bursts (a device server, a
// line with a delay), reading on while the port's total time-out cut the
// entries, so that those of a slow line or of a late device are read too.
std::vector<std::string> SearchBus(devlink::TDeviceLink& link);

struct SyncTarget {
  std::uint8_t address = 0;
  std::string logger;  // its identity in the archive
};

// "address-N", N in decimal.
std::string AddressIdentity(std::uint8_t address);

// The identity of `address`: the text (UTF-8) of the last entry whose
// address it is; else the last of `known` (the archive's loggers, oldest
// first) that is an entry with that address, so that a logger the search
// missed once keeps its name; else "address-N".
std::string LoggerIdentity(const std::vector<std::string>& entries, std::uint8_t address,
                           const std::vector<std::string>& known = {});

// With `addresses`: those alone, in their order, an address given twice
// once. Without: every address that an entry gives, in the order first found, each once, named by
// its last entry, leaving out those whose last entry starts with "A" (a probe without a logger).
// Only device entries (bus::IsDeviceEntry) count; those whose address
// characters fail the digit rule name no address.
std::vector<SyncTarget> SyncTargets(const std::vector<std::string>& entries,
                                    const std::vector<std::uint8_t>& addresses,
                                    const std::vector<std::string>& known = {});

// The loggers the archive holds, each once, the one with the newest series
// last.
std::vector<std::string> KnownLoggers(const archive::Archive& archive);

}  // namespace collect
