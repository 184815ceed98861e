// Archives of schema version 1 (records by their time), as a program of
// that version left them, for the upgrade's tests: logger T12345FE, series
// 1 (sector 3, first record at 200000000, one moisture channel) with
// `records` records 600 s apart (word 0x0B8A each), its position (sector 3,
// block 7), and one complete sync.
#pragma once

#include <string>

namespace archive_test {

void MakeSqliteVersion1(const std::string& path, int records);
void MakePostgresVersion1(const std::string& uri, int records);

}  // namespace archive_test
