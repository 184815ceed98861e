#include "backends.h"

#include <sqlite3.h>

#include <fstream>
#include <stdexcept>

#include "archive/archive.h"

namespace archive_test {

namespace {

// A plain connection beside the archive's own, as another program would
// open the file.
std::shared_ptr<sqlite3> RawConnection(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + path);
  }
  return {db, sqlite3_close};
}

void Exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(db));
  }
}

void SpoilSqlite(const std::string& path, Spoil kind) {
  switch (kind) {
    case Spoil::kNotADatabase:
      std::ofstream(path) << "time\tM1\n2006-3-18  12:0:0 \t23.4\t\r\n";
      return;
    case Spoil::kOtherProgram:
      Exec(RawConnection(path).get(), "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES ('kept')");
      return;
    case Spoil::kOtherVersion:
      archive::OpenArchive(path);
      Exec(RawConnection(path).get(), "PRAGMA user_version=2");
      return;
  }
}

}  // namespace

std::vector<Backend> Backends() {
  return {
      Backend{
          .name = "sqlite",
          .location = [](const std::filesystem::path& folder) { return (folder / "data" / "archive.sqlite").string(); },
          .hold_write_lock =
              [](const std::string& location) -> std::shared_ptr<void> {
            std::shared_ptr<sqlite3> db = RawConnection(location);
            Exec(db.get(), "BEGIN IMMEDIATE");
            return db;  // closing it rolls back and lets go
          },
          .spoil = SpoilSqlite,
          .files = true,
      },
  };
}

}  // namespace archive_test
