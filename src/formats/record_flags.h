// The quality flags of each channel value of an export's records
// (quality/series_checks.h), computed from the records whenever they are
// exported (the stored records are never changed). This is the one place
// the exports take them from: the netCDF flag variable, the ISMN FLAGS,
// the CSV's qc column and the means, which leave flagged values out.
//
// The checks need a logger's whole series (windows of hours, a plateau's
// highest value) while the writers stream the records in blocks: a first
// pass over each logger's records (CheckLogger) keeps their times and
// values in compact columns, runs the checks over them in flash order and
// keeps only the flagged cells; the writers' pass then looks each record's
// flags up by its place among its logger's records in the stream, which
// gives them in the same order again.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/record_stream.h"
#include "quality/channel_series.h"
#include "quality/quality_flag.h"

namespace formats {

// A channel value that a check flagged.
struct FlaggedCell {
  std::uint32_t record = 0;   // among its logger's records, in the stream's order
  std::uint16_t channel = 0;  // among its logger's channels
  std::uint16_t flags = 0;    // quality::Flags: the twelve bits of quality::kFlags
};

struct LoggerFlags {
  std::vector<FlaggedCell> cells;  // by record, then channel
  // Per channel, per version of its logger: the checks that ran over the
  // channel's values of that version (quality::ChannelFlags::checked).
  std::vector<std::vector<quality::Flags>> checked;
};

// Per logger of the export's metadata.
using ExportFlags = std::vector<LoggerFlags>;

// The operator's flags as the checks take them.
std::vector<quality::ManualSpan> ManualSpans(const std::vector<archive::OperatorFlag>& flags);

// A channel's quantity as the checks take it: moisture only where the
// values are moisture (not the permittivity), soil temperature, else other.
quality::Quantity CheckedQuantity(int quantity, logger::DisplayMode mode);

// A depth as the checks compare it: a probe across a range by its middle.
std::optional<double> CheckedDepth(const std::optional<archive::Depth>& depth);

// Every check over the records of `logger` (an index into the metadata's
// loggers) that `records` gives, those of other loggers passed over, with
// the operator's flags `manual` of that logger. A channel's values of each
// place it had (the depth and saturation of its records' versions) are
// checked as a series of their own; those at one depth together, so that
// moisture meets the soil temperature beside it.
LoggerFlags CheckLogger(const ExportMetadata& metadata, std::size_t logger, RecordStream& records,
                        std::span<const quality::ManualSpan> manual = {});

// The writers' cursor over the flags, taking the export's records in the
// order CheckLogger took each logger's.
class RecordFlags {
 public:
  // `flags` (none: no value flagged, no check ran) outlives the cursor.
  RecordFlags(const ExportFlags* flags, std::size_t loggers);
  // The flags of each channel of `record`, its logger's next record;
  // valid until the next call.
  std::span<const quality::Flags> Take(const StreamRecord& record);
  // The checks that ran over the channel's values of the record's version.
  quality::Flags Checked(const StreamRecord& record, std::size_t channel) const;

 private:
  const ExportFlags* flags_;
  std::vector<std::uint32_t> next_record_;  // per logger
  std::vector<std::size_t> next_cell_;      // per logger: its next flagged cell
  std::vector<quality::Flags> taken_;
};

}  // namespace formats
