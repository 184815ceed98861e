// The one text of every export's end: what the command line, the window and
// the server's log tell the operator.
#include "exports/export_outcome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using exports::ExportOutcome;
using exports::ExportStatus;
using Of = exports::ExportSubject::Of;

// Sets only the status and the subject. Path, paths, records and detail keep their defaults, so a
// case below fills in just those its sentence needs.
ExportOutcome Ended(ExportStatus status, exports::ExportSubject subject) {
  ExportOutcome outcome;
  outcome.status = status;
  outcome.subject = std::move(subject);
  return outcome;
}

TEST(ExportText, TellsEveryEndOfEveryExport) {
  // The subject's texts are, in order, the name, the start and end of the asked time span, and the
  // archive. An empty start or end means that side was not bounded, and its "from" or "to" is left
  // out of the sentence.
  ExportOutcome one_file = Ended(ExportStatus::written, {Of::series, "3", "", "", "a.sqlite"});
  one_file.paths = {"out/T1.txt"};
  one_file.path = "out/T1.txt";
  // A count of 1 has to read "1 record", while the 40 of the next outcome reads "40 records".
  one_file.records = 1;
  ExportOutcome two_files = Ended(ExportStatus::written, {Of::station, "S", "", "", "a.sqlite"});
  two_files.paths = {"out/S_T1.nc", "out/S_T2.nc"};
  // With several paths the text gives their number and this folder. With one path it names the
  // file itself.
  two_files.path = "out";
  two_files.records = 40;
  ExportOutcome full = Ended(ExportStatus::cannot_write, {Of::logger, "T1", "", "", "a.sqlite"});
  full.path = "out/T1.csv";
  // For a failed write the detail follows the path after a colon, giving "cannot write out/T1.csv:
  // disk full".
  full.detail = "disk full";
  ExportOutcome no_depths =
      Ended(ExportStatus::missing_metadata, {Of::logger, "T1", "", "", "a.sqlite"});
  // The detail goes into the middle of the sentence word for word, so it has to read on from "the
  // station file's".
  no_depths.detail = "depths (T1: M1)";
  ExportOutcome no_folder = Ended(ExportStatus::needs_folder, {Of::station, "S", "", "", "a"});
  // Here the path is the single file that was asked for, which the text names as what cannot be
  // used.
  no_folder.path = "one.nc";
  const struct {
    const char* name;
    ExportOutcome outcome;
    std::string text;
  } cases[] = {
      {"one file, one record", one_file, "written out/T1.txt (1 record)"},
      {"several files", two_files, "written 2 files into out (40 records)"},
      {"an unknown series", exports::UnknownSeries(7, "a.sqlite"),
       "archive a.sqlite holds no series 7"},
      {"an unknown logger", Ended(ExportStatus::unknown, {Of::logger, "T9", "", "", "a.sqlite"}),
       "archive a.sqlite holds no logger T9"},
      {"an unknown station", Ended(ExportStatus::unknown, {Of::station, "S", "", "", "a.sqlite"}),
       "archive a.sqlite knows no station S"},
      {"no record at all", Ended(ExportStatus::no_records, {Of::series, "3", "", "", "a"}),
       "series 3 holds no record; nothing written"},
      {"no record from a time",
       Ended(ExportStatus::no_records, {Of::logger, "T1", "2026-05-01T00:00:00Z", "", "a"}),
       "logger T1 holds no record from 2026-05-01T00:00:00Z; nothing written"},
      {"no record in a span",
       Ended(ExportStatus::no_records,
             {Of::station, "S", "2006-03-18T12:00:00", "2006-03-19T12:00:00", "a"}),
       "station S holds no record from 2006-03-18T12:00:00 to 2006-03-19T12:00:00; nothing "
       "written"},
      {"no record up to a time",
       Ended(ExportStatus::no_records, {Of::series, "3", "", "2006-03-19T12:00:00", "a"}),
       "series 3 holds no record to 2006-03-19T12:00:00; nothing written"},
      {"ismn without the station's keys", no_depths,
       "ismn needs the station file's depths (T1: M1) of logger T1; nothing written"},
      {"several loggers into one file", no_folder,
       "station S has several loggers: its netcdf files need a folder, not one.nc"},
      {"a file that cannot be written", full, "cannot write out/T1.csv: disk full"},
  };
  // The whole sentence is compared, so a change of wording or punctuation in ExportText has to be
  // made in this table too.
  for (const auto& c : cases) EXPECT_EQ(exports::ExportText(c.outcome), c.text) << c.name;
}

}  // namespace
