#include "collect/bus_targets.h"

#include <algorithm>
#include <array>

#include "bus/device_entry.h"
#include "bus/search_reply.h"
#include "link/command_frame.h"
#include "link/command_table.h"
#include "link/latin1_text.h"

namespace collect {

std::vector<std::string> SearchBus(devlink::TDeviceLink& link) {
  const devlink::CommandSpec& search = devlink::Command("B");
  link.Send(devlink::TCommandFrame(devlink::kBroadcastAddress, "B").Bytes());
  link.Sleep(search.wait_ms);
  port::ReadTimeouts quiet = link.Timeouts();
  quiet.interval_ms = kSearchQuietMs;
  link.Serial().SetReadTimeouts(quiet);
  std::array<std::uint8_t, bus::kSearchReplyLength> reply{};
  const std::uint32_t received = link.Read(std::span(reply).first(search.reply_length));
  link.Serial().SetReadTimeouts(link.Timeouts());
  return bus::SearchReplyEntries(std::span<const std::uint8_t>(reply).first(received));
}

std::string AddressIdentity(std::uint8_t address) { return "address-" + std::to_string(address); }

namespace {

// The last entry whose address is `address`.
const std::string* NamingEntry(const std::vector<std::string>& entries, std::uint8_t address) {
  const auto found = std::find_if(entries.rbegin(), entries.rend(), [&](const std::string& entry) {
    return bus::EntryAddress(entry) == address;
  });
  return found == entries.rend() ? nullptr : &*found;
}

}  // namespace

std::string LoggerIdentity(const std::vector<std::string>& entries, std::uint8_t address) {
  const std::string* entry = NamingEntry(entries, address);
  return entry ? devlink::Latin1ToUtf8(*entry) : AddressIdentity(address);
}

std::vector<SyncTarget> SyncTargets(const std::vector<std::string>& entries,
                                    const std::vector<std::uint8_t>& addresses) {
  std::vector<SyncTarget> targets;
  const auto listed = [&](std::uint8_t address) {
    return std::any_of(targets.begin(), targets.end(),
                       [&](const SyncTarget& t) { return t.address == address; });
  };
  for (const std::uint8_t address : addresses) {
    if (!listed(address)) targets.push_back({address, LoggerIdentity(entries, address)});
  }
  if (!addresses.empty()) return targets;
  for (const std::string& entry : entries) {
    const auto found = bus::EntryAddress(entry);
    if (!found || listed(*found) || bus::SetsAddressOnly(*NamingEntry(entries, *found))) continue;
    targets.push_back({*found, LoggerIdentity(entries, *found)});
  }
  return targets;
}

}  // namespace collect
