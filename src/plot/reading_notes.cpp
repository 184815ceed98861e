#include "plot/reading_notes.h"

namespace plot {
namespace {

std::string Lines(std::size_t first, std::size_t last) {
  return first == last ? "line " + std::to_string(first)
                       : "lines " + std::to_string(first) + " to " + std::to_string(last);
}

std::string Rows(std::size_t n) { return n == 1 ? "1 row" : std::to_string(n) + " rows"; }

std::string Records(std::size_t n) { return n == 1 ? "1 record" : std::to_string(n) + " records"; }

std::string OtherRowsNote(const OtherRows& group, std::size_t channels) {
  if (group.cut)
    return Rows(group.rows) + " cut short inside a field (" +
           Lines(group.first_line, group.last_line) + "): not drawn";
  return Rows(group.rows) + " with " + std::to_string(group.values) + " values instead of " +
         std::to_string(channels) + " (" + Lines(group.first_line, group.last_line) +
         "): another channel layout or a cut row, not drawn";
}

}  // namespace

std::vector<std::string> ReadingNotes(const MeasurementTable& table) {
  std::vector<std::string> notes;
  if (table.heads.empty()) notes.push_back("the head line names no channels");
  if (table.RowCount() == 0) notes.push_back("no records of the head line's channels in the file");
  for (const auto& group : table.other_rows)
    notes.push_back(OtherRowsNote(group, table.heads.size()));
  for (const auto& bad : table.bad_lines)
    notes.push_back("line " + std::to_string(bad.line) + " is not a row: " + bad.reason);
  if (table.bad_line_count > table.bad_lines.size())
    notes.push_back("and " + std::to_string(table.bad_line_count - table.bad_lines.size()) +
                    " more lines that are not rows");
  return notes;
}

std::string ErrorCodeNote(const MeasurementTable& table, const std::vector<std::size_t>& columns) {
  std::vector<std::string> parts;
  std::size_t records = 0;
  for (const std::size_t c : columns) {
    const std::size_t errors = CountErrors(table.columns[c]);
    if (errors == 0) continue;
    // "4 records of M1, 1 of T1": the noun once, so that the note keeps to
    // one line under the charts.
    parts.push_back((parts.empty() ? Records(errors) : std::to_string(errors)) + " of " +
                    table.heads[c].text);
    records += errors;
  }
  if (parts.empty()) return {};
  std::string listed = parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i)
    listed += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return listed + (records == 1 ? " carries" : " carry") +
         " an error code in place of a value (\u00B7 N ERR in the legend)";
}

}  // namespace plot
