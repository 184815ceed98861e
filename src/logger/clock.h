// The logger's time: a count of seconds since 2000-01-01 00:00:00 on its
// own clock, which runs in standard time all year. The PC adds the summer
// hour when it shows a count and takes it off when it sets the clock.
//
// The calendar makes every fourth year a leap year (cycles of 1461 days),
// which agrees with the civil calendar up to 2100-02-28.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "port/clock.h"

namespace logger {

using SecondsSince2000 = std::uint32_t;

inline constexpr SecondsSince2000 kLargestCount = 0xFFFFFFFFu;
// Characters of the clock in wire form ("DT" reply, "DP" payload).
inline constexpr std::size_t kClockWireLength = 8;

// "%d-%d-%d  %d:%d:%d": year, month, day, hour, minute, second.
std::string DateText(const port::LocalDateTime& fields);
// The text of a count, without any summer-time shift.
std::string SecondsToDateText(SecondsSince2000 count);

// The calendar fields of a count, without any summer-time shift.
port::LocalDateTime CalendarFields(SecondsSince2000 count);
// The seconds since 2000-01-01 00:00:00 of calendar fields (month 1 to 12),
// without any summer-time shift; negative before 2000, and past the
// largest count after February 2136.
std::int64_t CalendarSeconds(const port::LocalDateTime& fields);

// Strictly after 02:00 on the last Sunday of March and strictly before
// 02:00 on the last Sunday of October of the count's year.
bool IsSummerTime(SecondsSince2000 count);

// A logger time as the operator sees it: the summer hour added.
std::string DeviceTimeToText(SecondsSince2000 count);
// The same time in calendar fields, and in seconds (past the largest count
// by up to an hour).
port::LocalDateTime DeviceTimeFields(SecondsSince2000 count);
std::int64_t DeviceTimeSeconds(SecondsSince2000 count);

// The count for a PC local time, the summer hour taken off; nullopt when
// the time lies before 2000 or past the largest count.
std::optional<SecondsSince2000> LocalTimeToDevice(const port::LocalDateTime& local);

// Eight upper-case hex digits, most significant first.
std::string ClockToWire(SecondsSince2000 count);
// The count from the eight characters of a reply; nullopt for any other
// length or when a character fails the hex digit rule.
std::optional<SecondsSince2000> ClockFromWire(std::span<const std::uint8_t> text);

}  // namespace logger
