// The records of the test station (record_fixture.h), as a stream: logger
// T12345FE at 06:00, 06:10 and the next day 00:10 UTC (moisture in and out
// of its plausible range, error codes, a channel its series lacks), logger
// T2 at 06:00 (left out where the metadata has T12345FE alone). Standard
// time is +01:00.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "logger/utc_time.h"
#include "record_fixture.h"

namespace formats_test {

inline constexpr std::int64_t kOffset = 3600;

inline HeldRecord At(const formats::ExportMetadata& metadata, std::size_t logger,
                     const port::LocalDateTime& utc_fields,
                     const std::vector<std::uint32_t>& words) {
  const std::int64_t utc = logger::UtcSeconds(utc_fields);
  return {logger, utc, static_cast<std::uint32_t>(utc - 946684800 + kOffset),
          Cells(metadata.loggers[logger].channels, words, metadata.mode)};
}

inline std::unique_ptr<formats::RecordStream> StationRecords(
    const formats::ExportMetadata& metadata) {
  std::vector<HeldRecord> records{At(metadata, 0, {2026, 5, 1, 6, 0, 0}, {3600, 8000, 2932})};
  if (metadata.loggers.size() > 1)
    records.push_back(At(metadata, 1, {2026, 5, 1, 6, 0, 0}, {2832}));
  records.push_back(At(metadata, 0, {2026, 5, 1, 6, 10, 0}, {20003, 100, 3801}));
  records.push_back(At(metadata, 0, {2026, 5, 2, 0, 10, 0}, {3600, kAbsent, 3432}));
  return std::make_unique<HeldStream>(std::move(records));
}

// The ISMN files of the test station's records, by their paths below the
// export's folder: the station's keys, each record's flags, line by line.
inline std::map<std::string, std::string> StationIsmnFiles() {
  const std::string folder = "datalogger/Karolinenfeld/";
  const std::string header = "datalogger datalogger Karolinenfeld 47.8912 12.1234 475 ";
  return {
      {folder + "datalogger_datalogger_Karolinenfeld_sm_0.050000_0.050000_TDR-1_20260501_"
                "20260502.stm",
       header + "0.050000 0.050000 TDR-1\n"
                "2026/05/01 06:00 0.4800 G M\n"
                "2026/05/01 06:10 -9999 M ERR003\n"
                "2026/05/02 00:10 0.4800 G M\n"},
      {folder + "datalogger_datalogger_Karolinenfeld_sm_0.200000_0.200000_unknown_20260501_"
                "20260501.stm",
       header + "0.200000 0.200000 unknown\n"
                "2026/05/01 06:00 0.9970 C02 M\n"
                "2026/05/01 06:10 -0.0520 C01 M\n"},
      {folder + "datalogger_datalogger_Karolinenfeld_ts_0.050000_0.050000_TDR-1_20260501_"
                "20260502.stm",
       header + "0.050000 0.050000 TDR-1\n"
                "2026/05/01 06:00 20.0000 G M\n"
                "2026/05/01 06:10 -9999 M ERR00\n"
                "2026/05/02 00:10 70.0000 C02 M\n"},
      {folder + "datalogger_datalogger_Karolinenfeld_ts_0.100000_0.100000_unknown_20260501_"
                "20260501.stm",
       header + "0.100000 0.100000 unknown\n"
                "2026/05/01 06:00 10.0000 G M\n"},
  };
}

}  // namespace formats_test
