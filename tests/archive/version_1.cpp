// Archives of schema version 1 (records by their time), as a program of
// that version left them: the fixture of the upgrade's tests.
#include "version_1.h"

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "postgres_server.h"

namespace archive_test {
namespace {

constexpr const char* kSqliteSchema1 = R"sql(
CREATE TABLE logger (
  id INTEGER PRIMARY KEY,
  identity TEXT NOT NULL UNIQUE
);
CREATE TABLE series (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  logger_id INTEGER NOT NULL REFERENCES logger(id),
  first_sector INTEGER NOT NULL CHECK (first_sector BETWEEN 0 AND 31),
  first_time INTEGER NOT NULL CHECK (first_time BETWEEN 0 AND 4294967295),
  masks BLOB NOT NULL CHECK (length(masks) = 9),
  UNIQUE (logger_id, first_sector, first_time)
);
CREATE INDEX series_by_first_time ON series(first_time);
CREATE TABLE record (
  series_id INTEGER NOT NULL REFERENCES series(id),
  time INTEGER NOT NULL CHECK (time BETWEEN 0 AND 4294967295),
  words BLOB NOT NULL,
  PRIMARY KEY (series_id, time)
) WITHOUT ROWID;
CREATE TABLE position (
  series_id INTEGER PRIMARY KEY REFERENCES series(id),
  sector INTEGER NOT NULL CHECK (sector BETWEEN 0 AND 31),
  block INTEGER NOT NULL CHECK (block BETWEEN 0 AND 255),
  records INTEGER NOT NULL CHECK (records >= 0),
  last_time INTEGER NOT NULL CHECK (last_time BETWEEN 0 AND 4294967295)
);
CREATE TABLE sync_log (
  id INTEGER PRIMARY KEY,
  started_ms INTEGER NOT NULL,
  ended_ms INTEGER NOT NULL,
  logger_id INTEGER NOT NULL REFERENCES logger(id),
  series_id INTEGER REFERENCES series(id),
  records_new INTEGER NOT NULL,
  blocks_read INTEGER NOT NULL,
  complete INTEGER NOT NULL CHECK (complete IN (0, 1)),
  error TEXT NOT NULL
);
)sql";

constexpr const char* kPostgresSchema1 = R"sql(
CREATE SCHEMA IF NOT EXISTS datalogger;
CREATE TABLE datalogger.schema_version (
  application text NOT NULL,
  version integer NOT NULL
);
CREATE TABLE datalogger.logger (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  identity text NOT NULL UNIQUE
);
CREATE TABLE datalogger.series (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  logger_id bigint NOT NULL REFERENCES datalogger.logger(id),
  first_sector smallint NOT NULL CHECK (first_sector BETWEEN 0 AND 31),
  first_time bigint NOT NULL CHECK (first_time BETWEEN 0 AND 4294967295),
  masks bytea NOT NULL CHECK (length(masks) = 9),
  UNIQUE (logger_id, first_sector, first_time)
);
CREATE INDEX series_by_first_time ON datalogger.series(first_time);
CREATE TABLE datalogger.record (
  series_id bigint NOT NULL REFERENCES datalogger.series(id),
  time bigint NOT NULL CHECK (time BETWEEN 0 AND 4294967295),
  words bytea NOT NULL,
  PRIMARY KEY (series_id, time)
);
CREATE TABLE datalogger.position (
  series_id bigint PRIMARY KEY REFERENCES datalogger.series(id),
  sector smallint NOT NULL CHECK (sector BETWEEN 0 AND 31),
  block smallint NOT NULL CHECK (block BETWEEN 0 AND 255),
  records bigint NOT NULL CHECK (records >= 0),
  last_time bigint NOT NULL CHECK (last_time BETWEEN 0 AND 4294967295)
);
CREATE TABLE datalogger.sync_log (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  started timestamptz NOT NULL,
  ended timestamptz NOT NULL,
  logger_id bigint NOT NULL REFERENCES datalogger.logger(id),
  series_id bigint REFERENCES datalogger.series(id),
  records_new bigint NOT NULL,
  blocks_read bigint NOT NULL,
  complete boolean NOT NULL,
  error text NOT NULL
);
)sql";

// Logger T12345FE, series 1 (sector 3, first time 200000000, moisture 1),
// `records` records 600 s apart, its position, and one sync.
std::string Rows(int records, const char* numbers, const char* schema) {
  const std::string n = std::to_string(records);
  const std::string s = schema;
  return "INSERT INTO " + s +
         "logger(identity) VALUES ('T12345FE');"
         " INSERT INTO " +
         s +
         "series(logger_id, first_sector, first_time, masks)"
         " SELECT id, 3, 200000000, " +
         (s.empty() ? "x'010000000000000000'" : "'\\x010000000000000000'::bytea") + " FROM " + s +
         "logger;"
         " INSERT INTO " +
         s + "record(series_id, time, words) SELECT 1, 200000000 + 600 * i, " +
         (s.empty() ? "x'0b8a'" : "'\\x0b8a'::bytea") + " FROM " + numbers +
         ";"
         " INSERT INTO " +
         s +
         "position(series_id, sector, block, records, last_time)"
         " VALUES (1, 3, 7, " +
         n + ", 200000000 + 600 * (" + n + " - 1));";
}

}  // namespace

void MakeSqliteVersion1(const std::string& path, int records) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  const std::string numbers =
      "(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n"
      " WHERE i + 1 < " +
      std::to_string(records) + ") SELECT i FROM n)";
  const std::string sql = std::string(kSqliteSchema1) + Rows(records, numbers.c_str(), "") +
                          " INSERT INTO sync_log(started_ms, ended_ms, logger_id, series_id,"
                          " records_new, blocks_read, complete, error)"
                          " VALUES (1700000000000, 1700000005000, 1, 1, " +
                          std::to_string(records) +
                          ", 9, 1, ''); PRAGMA application_id=1145848146; PRAGMA user_version=1;";
  char* error = nullptr;
  const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string text = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  if (result != SQLITE_OK) throw std::runtime_error("version 1 archive: " + text);
}

void MakePostgresVersion1(const std::string& uri, int records) {
  const std::string numbers = "generate_series(0, " + std::to_string(records - 1) + ") AS g(i)";
  Exec(Connect(uri).get(),
       std::string(kPostgresSchema1) +
           "INSERT INTO datalogger.schema_version VALUES ('datalogger archive', 1);" +
           Rows(records, numbers.c_str(), "datalogger.") +
           " INSERT INTO datalogger.sync_log(started, ended, logger_id, series_id, records_new,"
           " blocks_read, complete, error) VALUES (to_timestamp(1700000000), "
           "to_timestamp(1700000005),"
           " 1, 1, " +
           std::to_string(records) + ", 9, true, '');");
}

}  // namespace archive_test
