// UTC times as the exports write and take them: ISO 8601 with a "Z"
// ("2026-05-01T06:00:00Z"), over seconds since 1970-01-01T00:00:00Z.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "port/clock.h"

namespace formats {

// The calendar fields of a UTC time (the civil calendar).
port::LocalDateTime UtcFields(std::int64_t utc);
std::int64_t UtcSeconds(const port::LocalDateTime& fields);

std::string UtcText(std::int64_t utc);

// "YYYY-MM-DDTHH:MM:SSZ" (a blank for the T, and no seconds, are taken too);
// nullopt for anything else.
std::optional<std::int64_t> ParseUtcTime(std::string_view text);

}  // namespace formats
