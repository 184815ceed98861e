// Reads a measurement file back: the head line's channels, then one row per
// record (time field, then one value field per channel, each closed by a
// TAB; lines end with CR LF or LF). A file is read a piece at a time into
// the compact table, never held whole, so a year of records reads in well
// under a second and in less memory than its text.
//
// Rows with another number of value fields than the head line names are
// kept out of the table and counted (OtherRows): their channels are not
// known. A line without a time field, or with a field that is neither a
// number nor an error code, is not a row: it is reported with its line
// number (BadLine) and skipped. Only a text that is no measurement file at
// all (empty, or no head line) fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plot/measurement_table.h"

namespace plot {

struct ReadResult {
  bool ok = false;
  std::string failure;  // for the operator, when not ok
  MeasurementTable table;
};

ReadResult ParseMeasurementFile(std::string_view text);
// The file at `path`, read whole; failures name the file.
ReadResult ReadMeasurementFile(const std::string& path);

// The pieces, for whoever needs one alone.
// "M3" -> moisture, channel 3; nullopt for anything else.
std::optional<ChannelHead> ParseChannelHead(std::string_view text);
// "2010-7-1  13:0:0 " (the blank included); nullopt if not that form or
// not a calendar time.
std::optional<RowTime> ParseRowTime(std::string_view field);
// "-5.2", "65535", "ERR003", "ERR00X", "ERR00"; nullopt for anything else.
std::optional<Reading> ParseValueField(std::string_view field);

}  // namespace plot
