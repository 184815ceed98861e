// The messages every back end gives alike: "archive LOCATION: WHAT", the
// busy archive, and the calls the archive refuses.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "archive/archive.h"

namespace archive {

// "archive LOCATION: WHAT".
std::string Message(const std::string& location, std::string_view what);

// Another writer held the archive longer than `busy_timeout`.
std::string BusyText(std::chrono::milliseconds busy_timeout);

// Why a series cannot be added; none when it can.
std::optional<std::string> SeriesKeyFault(const SeriesKey& key);

// Why a batch of a series recording `channels` channels cannot be stored;
// none when it can.
std::optional<std::string> BatchFault(SeriesId series, std::size_t channels,
                                      std::span<const Record> records, const Position& reached);

// Why a sync cannot be logged; none when it can.
std::optional<std::string> SyncEntryFault(const SyncLogEntry& entry);

// Why a flag cannot be kept; none when it can.
std::optional<std::string> FlagFault(const NewFlag& flag);

// A flag to remove that is not in force.
std::string NoFlagText(FlagId id);

// A stored record whose words do not decode.
std::string DamagedRecordText(SeriesId series, std::uint32_t time);

}  // namespace archive
