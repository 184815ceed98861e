// A logger's or a station's records as CSV: the columns of a series' CSV
// (exports/csv_export.h), with "time_utc" ("...Z") after "time", and a
// first column "logger" in a station's, and a last column "qc": the
// record's quality flags (record_flags.h) as CHANNEL:NAME joined by "|"
// ("M1:spike|T1:range_low"), empty where none flagged it. error_code is not
// listed there: the errors column names each code. The channels are the
// union of the loggers' channels in channel order; a record's cell of a
// channel its series does not record is empty.
//
// Of means (period_means.h): "time_utc", the period's start ("...Z"), then
// per channel its mean, empty where no value counted, and "<head>_n", the
// count of the values it takes; a station's first column "logger" again,
// both cells of a channel its logger lacks empty. A mean as MeanText
// writes it.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "formats/period_means.h"
#include "formats/record_stream.h"
#include "quality/quality_flag.h"

namespace formats {

// A column as the table's schema describes it (a Table Schema field).
struct CsvColumn {
  std::string name;         // as the header row gives it, unquoted
  std::string type;         // "string", "datetime" or "number"
  std::string format;       // the type's pattern; "" for its default
  std::string description;  // with the unit, where one is known
};

class CsvTable {
 public:
  explicit CsvTable(const ExportMetadata& metadata);

  // The columns in the order of the header row.
  std::vector<CsvColumn> Columns() const;
  // The header row, with its CR LF.
  std::string HeaderRow() const;
  // Appends the record's row, with its CR LF: `flags` per channel of its
  // logger (RecordFlags).
  void AppendRow(const StreamRecord& record, std::span<const quality::Flags> flags,
                 std::string& out) const;

  // The columns of a table of means (period_means.h), in the order of its
  // header row.
  std::vector<CsvColumn> MeansColumns() const;
  std::string MeansHeaderRow() const;
  void AppendMeanRow(const PeriodMean& mean, std::string& out) const;

 private:
  struct Column {
    int quantity;
    int number;
    std::string head;       // "M1 [%]"
    std::string code_head;  // "M1", as the errors column names it
    std::string unit;       // "%", "" where none is known
  };
  const ExportMetadata& metadata_;
  std::vector<Column> columns_;
  // Per logger, the column of each of its channels.
  std::vector<std::vector<std::size_t>> column_of_;
};

}  // namespace formats
