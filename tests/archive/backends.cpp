#include "backends.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "archive/archive.h"
#include "postgres_server.h"
#include "version_1.h"

namespace archive_test {

namespace {

// A plain connection beside the archive's own, as another program would
// open the file.
std::shared_ptr<sqlite3> RawConnection(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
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
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  switch (kind) {
    case Spoil::kNotADatabase:
      std::ofstream(path) << "time\tM1\n2006-3-18  12:0:0 \t23.4\t\r\n";
      return;
    case Spoil::kOtherProgram:
      Exec(RawConnection(path).get(),
           "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES ('kept')");
      return;
    case Spoil::kOtherVersion:
      archive::OpenArchive(path);
      Exec(RawConnection(path).get(), "PRAGMA user_version=4");
      return;
  }
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Files in folders of the case's folder: the first is data/archive.sqlite,
// then 1/data/archive.sqlite, ...
class Files final : public Places {
 public:
  explicit Files(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::string New() override {
    const std::filesystem::path folder = made_ == 0 ? folder_ : folder_ / std::to_string(made_);
    ++made_;
    return (folder / "data" / "archive.sqlite").string();
  }

 private:
  std::filesystem::path folder_;
  int made_ = 0;
};

// The archive's schema of another program, or an archive of another version.
void SpoilPostgres(const std::string& uri, Spoil kind) {
  if (kind == Spoil::kOtherVersion) archive::OpenArchive(uri);
  const std::shared_ptr<PGconn> db = Connect(uri);
  switch (kind) {
    case Spoil::kNotADatabase:
      archive_test::Exec(
          db.get(),
          "CREATE SCHEMA datalogger; CREATE TABLE datalogger.schema_version(note text);"
          " INSERT INTO datalogger.schema_version VALUES ('kept')");
      return;
    case Spoil::kOtherProgram:
      archive_test::Exec(
          db.get(),
          "CREATE SCHEMA datalogger; CREATE TABLE datalogger.logger(name text PRIMARY KEY);"
          " CREATE TABLE datalogger.record(logger text REFERENCES datalogger.logger, note text);"
          " INSERT INTO datalogger.logger VALUES ('kept'); INSERT INTO datalogger.record VALUES "
          "('kept', 'x')");
      return;
    case Spoil::kOtherVersion:
      archive_test::Exec(db.get(), "UPDATE datalogger.schema_version SET version = 4");
      return;
  }
}

void SqliteVersion2(const std::string& path) {
  Exec(RawConnection(path).get(),
       "DROP TABLE operator_flag;"
       " DROP TABLE station_network;"
       " ALTER TABLE station_version DROP COLUMN comment;"
       " ALTER TABLE station_logger DROP COLUMN since_ms;"
       " ALTER TABLE logger_channel DROP COLUMN depth_to;"
       " ALTER TABLE logger_channel DROP COLUMN serial;"
       " ALTER TABLE logger_channel DROP COLUMN saturation;"
       " PRAGMA user_version=2;");
}

void PostgresVersion2(const std::string& uri) {
  archive_test::Exec(Connect(uri).get(),
                     "DROP TABLE datalogger.operator_flag;"
                     " DROP TABLE datalogger.station_network;"
                     " ALTER TABLE datalogger.station_version DROP COLUMN comment;"
                     " ALTER TABLE datalogger.station_logger DROP COLUMN since;"
                     " ALTER TABLE datalogger.logger_channel DROP COLUMN depth_to,"
                     " DROP COLUMN serial, DROP COLUMN saturation;"
                     " UPDATE datalogger.schema_version SET version = 2;");
}

int SqliteVersion(const std::string& path) {
  const std::shared_ptr<sqlite3> db = RawConnection(path);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db.get(), "PRAGMA user_version", -1, &query, nullptr);
  const int version = sqlite3_step(query) == SQLITE_ROW ? sqlite3_column_int(query, 0) : -1;
  sqlite3_finalize(query);
  return version;
}

int PostgresVersion(const std::string& uri) {
  const std::shared_ptr<PGconn> db = Connect(uri);
  const std::unique_ptr<PGresult, void (*)(PGresult*)> result(
      PQexec(db.get(), "SELECT version FROM datalogger.schema_version"), PQclear);
  if (PQntuples(result.get()) != 1) return -1;
  return std::stoi(PQgetvalue(result.get(), 0, 0));
}

}  // namespace

std::vector<Backend> Backends() {
  const std::optional<std::string> server = TestServer();
  return {
      Backend{
          .name = "sqlite",
          .unavailable = {},
          .places = [](const std::filesystem::path& folder) -> std::unique_ptr<Places> {
            return std::make_unique<Files>(folder);
          },
          .hold_write_lock = [](const std::string& location) -> std::shared_ptr<void> {
            std::shared_ptr<sqlite3> db = RawConnection(location);
            Exec(db.get(), "BEGIN IMMEDIATE");
            return db;  // closing it rolls back and lets go
          },
          .spoil = SpoilSqlite,
          .contents = FileBytes,
          .make_version_1 = MakeSqliteVersion1,
          .make_version_2 = SqliteVersion2,
          .schema_version = SqliteVersion,
          .files = true,
      },
      Backend{
          .name = "postgresql",
          .unavailable = server ? ""
                                : std::string(kServerVariable) +
                                      " is not set: no PostgreSQL server to "
                                      "test against (scripts/test.sh starts one)",
          .places = [server](const std::filesystem::path&) -> std::unique_ptr<Places> {
            return std::make_unique<Databases>(server.value_or(""));
          },
          .hold_write_lock = [](const std::string& location) -> std::shared_ptr<void> {
            std::shared_ptr<PGconn> db = Connect(location);
            // Readers pass; every writer of records waits.
            archive_test::Exec(db.get(), "BEGIN; LOCK TABLE datalogger.record IN EXCLUSIVE MODE");
            return db;  // closing it rolls back and lets go
          },
          .spoil = SpoilPostgres,
          .contents = Contents,
          .make_version_1 = MakePostgresVersion1,
          .make_version_2 = PostgresVersion2,
          .schema_version = PostgresVersion,
      },
  };
}

}  // namespace archive_test
