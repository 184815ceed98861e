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
  const devlink::CommandRow& search = devlink::Command("B");
  link.Send(devlink::TCommandFrame(devlink::kBroadcastAddress, "B").Bytes());
  // The devices answer within the wait, so on a local line their entries
  // are in when it is over and a short pause ends them: the read that looks
  // for the pause starts that long before the wait ends, and a line quiet by
  // then ends the search with the wait. A line that may deliver in bursts far
  // apart ends them only after the port's interval, read after the wait.
  const bool bursts = link.Serial().MayComeInBursts();
  link.Sleep(bursts ? search.wait_ms : search.wait_ms - devlink::kQuietLineMs);
  std::array<std::uint8_t, bus::kSearchReplyLength> reply{};
  const std::span<std::uint8_t> room = std::span(reply).first(search.reply_length);
  port::ReadTimeouts entries = link.Timeouts();
  if (!bursts) entries.interval_ms = devlink::kQuietLineMs;
  link.Serial().SetReadTimeouts(entries);
  std::uint32_t received = link.Read(room);
  // Only the port's total time-out, not a pause, leaves entries still to
  // come: read on until the line has been quiet for the gap between two
  // bytes.
  if (received > 0 && link.Serial().LastReadEnd() == port::ReadEnd::time_limit) {
    link.Serial().SetReadTimeouts({0, 0, link.Timeouts().interval_ms});
    while (received < room.size()) {
      const std::uint32_t more = link.Read(room.subspan(received));
      if (more == 0) break;
      received += more;
    }
  }
  link.Serial().SetReadTimeouts(link.Timeouts());
  return bus::SearchReplyEntries(std::span<const std::uint8_t>(reply).first(received));
}

std::string AddressIdentity(std::uint8_t address) { return "address-" + std::to_string(address); }

namespace {

bool HasAddress(const std::string& entry, std::uint8_t address) {
  return bus::IsDeviceEntry(entry) && bus::EntryAddress(entry) == address;
}

// The last device entry whose address is `address`.
const std::string* NamingEntry(const std::vector<std::string>& entries, std::uint8_t address) {
  const auto found = std::find_if(entries.rbegin(), entries.rend(), [&](const std::string& entry) {
    return HasAddress(entry, address);
  });
  return found == entries.rend() ? nullptr : &*found;
}

}  // namespace

std::string LoggerIdentity(const std::vector<std::string>& entries, std::uint8_t address,
                           const std::vector<std::string>& known) {
  if (const std::string* entry = NamingEntry(entries, address))
    return devlink::Latin1ToUtf8(*entry);
  if (const std::string* stored = NamingEntry(known, address)) return *stored;
  return AddressIdentity(address);
}

std::vector<SyncTarget> SyncTargets(const std::vector<std::string>& entries,
                                    const std::vector<std::uint8_t>& addresses,
                                    const std::vector<std::string>& known) {
  std::vector<SyncTarget> targets;
  const auto listed = [&](std::uint8_t address) {
    return std::any_of(targets.begin(), targets.end(),
                       [&](const SyncTarget& t) { return t.address == address; });
  };
  for (const std::uint8_t address : addresses) {
    if (!listed(address)) targets.push_back({address, LoggerIdentity(entries, address, known)});
  }
  if (!addresses.empty()) return targets;
  for (const std::string& entry : entries) {
    const auto found = bus::IsDeviceEntry(entry) ? bus::EntryAddress(entry) : std::nullopt;
    if (!found || listed(*found) || bus::SetsAddressOnly(*NamingEntry(entries, *found))) continue;
    targets.push_back({*found, LoggerIdentity(entries, *found)});
  }
  return targets;
}

std::vector<std::string> KnownLoggers(const archive::Archive& archive) {
  std::vector<std::string> loggers;
  for (const archive::SeriesInfo& series : archive.ListSeries()) {
    std::erase(loggers, series.key.logger);
    loggers.push_back(series.key.logger);
  }
  return loggers;
}

}  // namespace collect
