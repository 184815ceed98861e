// The loggers a sync works on: the bus search as a procedure (the broadcast
// "B", its wait, one read of the entries) and the identity each address
// gets from the entries found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/device_link.h"

namespace collect {

// A read of the search reply ends once the line has been quiet this long:
// the devices answer within the search's wait, so their entries are in by
// then. With no byte at all it waits as long as the port's time-outs say.
inline constexpr std::uint32_t kSearchQuietMs = 5;

// Sends "B" to every device, waits the search's 300 ms and reads the
// entries (up to 256 characters, 8 an entry, each up to its first NUL).
std::vector<std::string> SearchBus(devlink::TDeviceLink& link);

struct SyncTarget {
  std::uint8_t address = 0;
  std::string logger;  // its identity in the archive
};

// "address-N", N in decimal.
std::string AddressIdentity(std::uint8_t address);

// The identity of `address`: the text (UTF-8) of the last entry whose
// address it is, else "address-N".
std::string LoggerIdentity(const std::vector<std::string>& entries, std::uint8_t address);

// With `addresses`: those alone, in their order, an address given twice
// once. Without: every address that an entry gives, in the order first found, each once, named by
// its last entry, leaving out those whose last entry starts with "A" (a probe without a logger).
// Entries whose address characters fail the digit rule name no address.
std::vector<SyncTarget> SyncTargets(const std::vector<std::string>& entries,
                                    const std::vector<std::uint8_t>& addresses);

}  // namespace collect
