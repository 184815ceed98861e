#include "formats/csv_table.h"

#include <algorithm>

#include "exports/csv_export.h"
#include "exports/shown_time.h"
#include "logger/utc_time.h"

namespace formats {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

CsvTable::CsvTable(const ExportMetadata& metadata) : metadata_(metadata) {
  for (const LoggerMetadata& logger : metadata.loggers)
    for (const ChannelMetadata& channel : logger.channels) {
      const auto at = std::find_if(columns_.begin(), columns_.end(), [&](const Column& c) {
        return c.quantity == channel.quantity && c.number == channel.number;
      });
      if (at != columns_.end()) continue;
      const std::string head =
          channel.unit.empty() ? channel.head : channel.head + " [" + channel.unit + "]";
      columns_.push_back({channel.quantity, channel.number, head, channel.head, channel.unit});
    }
  std::sort(columns_.begin(), columns_.end(), [](const Column& a, const Column& b) {
    return a.quantity != b.quantity ? a.quantity < b.quantity : a.number < b.number;
  });
  for (const LoggerMetadata& logger : metadata.loggers) {
    std::vector<std::size_t>& columns = column_of_.emplace_back();
    for (const ChannelMetadata& channel : logger.channels)
      columns.push_back(static_cast<std::size_t>(std::find_if(columns_.begin(), columns_.end(),
                                                              [&](const Column& c) {
                                                                return c.quantity ==
                                                                           channel.quantity &&
                                                                       c.number == channel.number;
                                                              }) -
                                                 columns_.begin()));
  }
}

std::vector<CsvColumn> CsvTable::Columns() const {
  std::vector<CsvColumn> columns;
  if (metadata_.of_station)
    columns.push_back({"logger", "string", "", "the logger that recorded the row"});
  columns.push_back({"time", "datetime", "%Y-%m-%dT%H:%M:%S",
                     "the time the logger showed, as the measurement file shows it (no zone)"});
  columns.push_back({"time_utc", "datetime", "", "the record's time, UTC"});
  for (const Column& column : columns_)
    columns.push_back({column.head, "number", "",
                       "channel " + column.code_head +
                           (column.unit.empty() ? ", the logger's raw value (no unit known)"
                                                : ", unit: " + column.unit)});
  columns.push_back({"errors", "string", "",
                     "the error codes the logger wrote in place of values, CHANNEL=CODE, "
                     "separated by blanks"});
  columns.push_back({"qc", "string", "",
                     "the quality flags of the row's values, CHANNEL:FLAG separated by |; empty "
                     "where no check flagged them (an error code is in errors)"});
  return columns;
}

namespace {

std::string HeaderRowOf(const std::vector<CsvColumn>& columns) {
  std::string row;
  for (const CsvColumn& column : columns)
    row += (row.empty() ? "" : ",") + exports::CsvField(column.name);
  return row += kLineEnd;
}

}  // namespace

std::string CsvTable::HeaderRow() const { return HeaderRowOf(Columns()); }

void CsvTable::AppendRow(const StreamRecord& record, std::span<const quality::Flags> flags,
                         std::string& out) const {
  if (metadata_.of_station) {
    out += exports::CsvField(metadata_.loggers[record.logger].logger);
    out += ',';
  }
  out += exports::IsoTime(record.count);
  out += ',';
  out += logger::UtcText(record.utc);
  // The cells in column order: a logger's channels are in channel order,
  // and so are its columns.
  const std::vector<std::size_t>& columns = column_of_[record.logger];
  std::string errors;
  std::size_t column = 0;
  for (std::size_t i = 0; i < record.cells.size(); ++i) {
    for (; column <= columns[i]; ++column) out += ',';
    const Cell& cell = record.cells[i];
    if (cell.kind == CellKind::value) out += cell.Text();
    if (cell.kind != CellKind::error) continue;
    if (!errors.empty()) errors += ' ';
    errors += columns_[columns[i]].code_head;
    errors += '=';
    errors += cell.Text();
  }
  for (; column < columns_.size(); ++column) out += ',';
  out += ',';
  out += errors;  // heads and codes hold no comma or quote
  out += ',';
  const std::size_t qc = out.size();
  for (std::size_t i = 0; i < record.cells.size() && i < flags.size(); ++i) {
    if (flags[i] == 0) continue;
    for (const quality::FlagRow& row : quality::kFlags) {
      if (row.flag == quality::Flag::error_code || !quality::Has(flags[i], row.flag)) continue;
      if (out.size() > qc) out += '|';
      out += columns_[columns[i]].code_head;
      out += ':';
      out += row.name;
    }
  }
  out += kLineEnd;
}

std::vector<CsvColumn> CsvTable::MeansColumns() const {
  std::vector<CsvColumn> columns;
  if (metadata_.of_station)
    columns.push_back({"logger", "string", "", "the logger that recorded the period's records"});
  columns.push_back({"time_utc", "datetime", "", "the period's start, UTC"});
  for (const Column& column : columns_) {
    columns.push_back({column.head, "number", "",
                       "the mean of channel " + column.code_head +
                           "'s values without an error code or a quality flag in the period" +
                           (column.unit.empty() ? ", the logger's raw value (no unit known)"
                                                : ", unit: " + column.unit)});
    columns.push_back({column.code_head + "_n", "integer", "",
                       "the count of the values the mean of " + column.code_head + " takes"});
  }
  return columns;
}

std::string CsvTable::MeansHeaderRow() const { return HeaderRowOf(MeansColumns()); }

void CsvTable::AppendMeanRow(const PeriodMean& mean, std::string& out) const {
  if (metadata_.of_station) {
    out += exports::CsvField(metadata_.loggers[mean.logger].logger);
    out += ',';
  }
  out += logger::UtcText(mean.start);
  // Two cells a column, in column order as the logger's channels.
  const std::vector<std::size_t>& columns = column_of_[mean.logger];
  std::size_t column = 0;
  for (std::size_t i = 0; i < mean.means.size(); ++i) {
    for (; column < columns[i]; ++column) out += ",,";
    out += ',';
    if (mean.counts[i] > 0) out += MeanText(mean.means[i]);
    out += ',';
    out += std::to_string(mean.counts[i]);
    ++column;
  }
  for (; column < columns_.size(); ++column) out += ",,";
  out += kLineEnd;
}

}  // namespace formats
