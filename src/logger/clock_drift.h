// How far the logger's clock is from the PC's, as the clock read shows it
// beside the logger's time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "logger/clock.h"
#include "port/clock.h"

namespace logger {

// Seconds the logger's clock runs ahead of the PC's local time `pc`
// (negative: behind), both taken in the logger's standard time; nullopt
// when the PC's date has no count.
std::optional<std::int64_t> ClockDrift(SecondsSince2000 logger_count,
                                       const port::LocalDateTime& pc);

// "logger 3 min 12 s behind the PC", "logger 5 s ahead of the PC", or
// "logger on time with the PC" within a second either way.
std::string ClockDriftText(std::int64_t drift_s);

// The drift in a table's cell, signed (+: the logger ahead) and only as
// fine as its size needs: "+3 s" under a minute, "-2 min 5 s" under an
// hour, "+4 h 12 min" under a day, "-965 d" beyond; "0 s" on time.
std::string ShortDriftText(std::int64_t drift_s);

}  // namespace logger
