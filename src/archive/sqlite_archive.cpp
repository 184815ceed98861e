#include "archive/sqlite_archive.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <system_error>
#include <thread>

#include "archive/archive_messages.h"
#include "archive/logger_summary.h"
#include "archive/record_words.h"
#include "archive/series_selection.h"
#include "archive/sqlite_connection.h"
#include "archive/stored_values.h"

namespace archive {

namespace {

using Cause = ArchiveError::Cause;
using sqlite::Connection;
using sqlite::ResetAtExit;
using sqlite::Statement;
using sqlite::WriteTransaction;

constexpr std::int64_t kLastTime = 0xFFFFFFFF;
// The version that added the station file's keys of the installations.
constexpr std::int64_t kInstallationsVersion = 3;

// A place or a count as SQLite's integers hold them; beyond them, the most.
std::int64_t Stored(std::uint64_t value) {
  return static_cast<std::int64_t>(
      std::min<std::uint64_t>(value, std::numeric_limits<std::int64_t>::max()));
}

// Who makes or removes a flag: the user name of the effective uid, else
// (a uid without an entry, as in some containers) its number.
std::string UserName() {
  const uid_t uid = geteuid();
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->pw_name;
  return "uid " + std::to_string(uid);
}

// The tables that version 2 made or remade, each under a name given, so the
// upgrade builds the new table beside the old one.
std::string RecordTable(std::string_view name) {
  return "CREATE TABLE " + std::string(name) + R"sql( (
  series_id INTEGER NOT NULL REFERENCES series(id),
  place INTEGER NOT NULL CHECK (place >= 0),
  time INTEGER NOT NULL CHECK (time BETWEEN 0 AND 4294967295),
  words BLOB NOT NULL,
  PRIMARY KEY (series_id, place)
) WITHOUT ROWID;
)sql";
}

std::string SyncLogTable(std::string_view name) {
  return "CREATE TABLE " + std::string(name) + R"sql( (
  id INTEGER PRIMARY KEY,
  started_ms INTEGER NOT NULL,
  ended_ms INTEGER NOT NULL,
  logger_id INTEGER NOT NULL REFERENCES logger(id),
  series_id INTEGER REFERENCES series(id),
  records_new INTEGER NOT NULL,
  blocks_read INTEGER NOT NULL,
  complete INTEGER NOT NULL CHECK (complete IN (0, 1)),
  error TEXT NOT NULL,
  visit_ms INTEGER NOT NULL,
  utc_offset_s INTEGER,
  clock_drift INTEGER,
  clock_set INTEGER CHECK (clock_set IN (0, 1)),
  clock_drift_after INTEGER
);
)sql";
}

constexpr const char* kIndexesOf2 = R"sql(
CREATE INDEX record_by_time ON record(series_id, time);
CREATE INDEX sync_log_by_visit ON sync_log(logger_id, visit_ms);
)sql";

// A station's keys are kept per version, from the time they were first seen.
constexpr const char* kStationTables = R"sql(
CREATE TABLE station (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE
);
CREATE TABLE station_version (
  station_id INTEGER NOT NULL REFERENCES station(id),
  seen_ms INTEGER NOT NULL,
  port TEXT NOT NULL,
  latitude REAL,
  longitude REAL,
  elevation REAL,
  utc_offset_s INTEGER,
  clock_max_drift INTEGER NOT NULL,
  PRIMARY KEY (station_id, seen_ms)
);
CREATE TABLE station_logger (
  station_id INTEGER NOT NULL,
  seen_ms INTEGER NOT NULL,
  n INTEGER NOT NULL,
  logger TEXT NOT NULL,
  PRIMARY KEY (station_id, seen_ms, n),
  FOREIGN KEY (station_id, seen_ms) REFERENCES station_version(station_id, seen_ms)
);
CREATE TABLE logger_channel (
  station_id INTEGER NOT NULL,
  seen_ms INTEGER NOT NULL,
  n INTEGER NOT NULL,
  channel INTEGER NOT NULL CHECK (channel >= 1),
  depth REAL,
  sensor TEXT,
  PRIMARY KEY (station_id, seen_ms, n, channel),
  FOREIGN KEY (station_id, seen_ms, n) REFERENCES station_logger(station_id, seen_ms, n)
);
)sql";

// An operator's flags, kept when removed (with when and by whom).
constexpr const char* kOperatorFlagTables = R"sql(
CREATE TABLE operator_flag (
  id INTEGER PRIMARY KEY,
  logger_id INTEGER NOT NULL REFERENCES logger(id),
  channels TEXT NOT NULL,
  from_utc INTEGER NOT NULL,
  to_utc INTEGER NOT NULL CHECK (to_utc >= from_utc),
  reason TEXT NOT NULL CHECK (reason <> ''),
  made_ms INTEGER NOT NULL,
  made_by TEXT NOT NULL,
  removed_ms INTEGER,
  removed_by TEXT,
  CHECK ((removed_ms IS NULL) = (removed_by IS NULL))
);
CREATE INDEX operator_flag_in_force ON operator_flag(logger_id) WHERE removed_ms IS NULL;
)sql";

// Version 2: records by place, the stations, the clock at each visit; a
// new archive gets it, then the steps to this version.
std::string Schema() {
  return std::string(kStationTables) + R"sql(
CREATE TABLE logger (
  id INTEGER PRIMARY KEY,
  identity TEXT NOT NULL UNIQUE,
  station_id INTEGER REFERENCES station(id),
  utc_offset_s INTEGER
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
CREATE TABLE position (
  series_id INTEGER PRIMARY KEY REFERENCES series(id),
  sector INTEGER NOT NULL CHECK (sector BETWEEN 0 AND 31),
  block INTEGER NOT NULL CHECK (block BETWEEN 0 AND 255),
  records INTEGER NOT NULL CHECK (records >= 0),
  last_time INTEGER NOT NULL CHECK (last_time BETWEEN 0 AND 4294967295)
);
)sql" + RecordTable("record") +
         SyncLogTable("sync_log") + kIndexesOf2;
}

// Version 1 to 2, in the transaction that sets the version: the records of
// a series get their places in time order (which was the flash order, since
// a record of a time already stored was not kept), each position counts the
// records stored, and every log entry of version 1 is a visit of its own.
std::string UpgradeFrom1() {
  return std::string(kStationTables) + R"sql(
ALTER TABLE logger ADD COLUMN station_id INTEGER REFERENCES station(id);
ALTER TABLE logger ADD COLUMN utc_offset_s INTEGER;
)sql" + RecordTable("record_by_place") +
         R"sql(
INSERT INTO record_by_place(series_id, place, time, words)
  SELECT series_id, row_number() OVER (PARTITION BY series_id ORDER BY time) - 1, time, words
  FROM record ORDER BY series_id, time;
DROP TABLE record;
ALTER TABLE record_by_place RENAME TO record;
UPDATE position SET records = (SELECT count(*) FROM record r WHERE r.series_id = position.series_id);
)sql" + SyncLogTable("sync_log_by_visit") +
         R"sql(
INSERT INTO sync_log_by_visit(id, started_ms, ended_ms, logger_id, series_id, records_new,
                              blocks_read, complete, error, visit_ms)
  SELECT id, started_ms, ended_ms, logger_id, series_id, records_new, blocks_read, complete, error,
         started_ms
  FROM sync_log;
DROP TABLE sync_log;
ALTER TABLE sync_log_by_visit RENAME TO sync_log;
)sql" + kIndexesOf2;
}

// Version 2 to 3, the station file's keys of the installations: each
// version of a station keeps its comment and its network's texts, each
// logger's table the time of its installation, each channel its depth's
// range (a depth kept before is a range of that depth), its probe's serial
// number and saturation.
constexpr const char* kUpgradeStationKeysTo3 = R"sql(
ALTER TABLE station_version ADD COLUMN comment TEXT NOT NULL DEFAULT '';
CREATE TABLE station_network (
  station_id INTEGER NOT NULL,
  seen_ms INTEGER NOT NULL,
  key TEXT NOT NULL,
  n INTEGER NOT NULL CHECK (n >= 0),
  value TEXT NOT NULL,
  PRIMARY KEY (station_id, seen_ms, key, n),
  FOREIGN KEY (station_id, seen_ms) REFERENCES station_version(station_id, seen_ms)
);
ALTER TABLE station_logger ADD COLUMN since_ms INTEGER;
ALTER TABLE logger_channel ADD COLUMN depth_to REAL;
ALTER TABLE logger_channel ADD COLUMN serial TEXT;
ALTER TABLE logger_channel ADD COLUMN saturation REAL;
UPDATE logger_channel SET depth_to = depth;
)sql";

// Version 2 to 3, in the transaction that sets the version: the
// installations' keys, and the operator's flags' tables.
std::string UpgradeFrom2() { return std::string(kUpgradeStationKeysTo3) + kOperatorFlagTables; }

// Two writers of the same series may commit out of order: the position kept
// is the furthest, by records read, then by blocks from the series' first
// sector, the sectors being a ring.
constexpr const char* kSetPosition = R"sql(
INSERT INTO position(series_id, sector, block, records, last_time) VALUES (?1, ?2, ?3, ?4, ?5)
ON CONFLICT(series_id) DO UPDATE
SET sector = excluded.sector, block = excluded.block, records = excluded.records, last_time = excluded.last_time
WHERE (excluded.records, (excluded.sector - (SELECT first_sector FROM series WHERE id = ?1) + 32) % 32 * 256
                          + excluded.block)
    > (position.records, (position.sector - (SELECT first_sector FROM series WHERE id = ?1) + 32) % 32 * 256
                         + position.block)
)sql";

// An archive of version 1 is read as it is (a reader never upgrades it):
// the statements that read what version 2 added read version 1's tables
// in its place, or nothing.
struct Reads {
  std::string select_series;
  std::string records;
  std::string records_from;
  std::string places_within;
  std::string sync_log;
  std::string sync_log_of;     // of the logger ?1
  std::string sync_log_since;  // of the logger ?1, its visits from ?2 (ms) on
  std::string summaries;
  std::string visits;
  // A station's versions (?1 its id) and a version's loggers and their
  // channels (?2 its seen_ms); of version 2 without what version 3 added.
  std::string station_versions;
  std::string station_loggers;
};

Reads ReadsOf(std::int64_t version) {
  const bool placed = version >= 2;
  Reads reads;
  // Series with their counts; ?1 a logger's identity or NULL, ?2 a series id or NULL.
  reads.select_series = std::string(
                            "SELECT s.id, l.identity, s.first_sector, s.first_time, s.masks,"
                            " (SELECT count(*) FROM record r WHERE r.series_id = s.id),"
                            " (SELECT max(r.time) FROM record r WHERE r.series_id = s.id), ") +
                        (placed ? "l.utc_offset_s" : "NULL") +
                        " FROM series s JOIN logger l ON l.id = s.logger_id"
                        " WHERE (?1 IS NULL OR l.identity = ?1) AND (?2 IS NULL OR s.id = ?2)"
                        " ORDER BY s.first_time, s.id";
  reads.records = std::string(
                      "SELECT time, words FROM record WHERE series_id = ?1 AND time BETWEEN ?2 AND "
                      "?3 ORDER BY ") +
                  (placed ? "place" : "time");
  // From place ?2, at most ?3; the place of each (of version 1: NULL, the
  // places are the records' ranks in time, whose times are unique).
  reads.records_from =
      placed ? "SELECT time, words, place FROM record WHERE series_id = ?1 AND place >= ?2"
               " ORDER BY place LIMIT ?3"
             : "SELECT time, words, NULL FROM record WHERE series_id = ?1"
               " ORDER BY time LIMIT ?3 OFFSET ?2";
  // The first and last place within the times ?2 to ?3 (last below first: none).
  reads.places_within =
      placed ? "SELECT min(place), max(place) FROM record WHERE series_id = ?1 AND time BETWEEN"
               " ?2 AND ?3"
             : "SELECT (SELECT count(*) FROM record WHERE series_id = ?1 AND time < ?2),"
               " (SELECT count(*) FROM record WHERE series_id = ?1 AND time <= ?3) - 1";
  const std::string sync_log =
      std::string(
          "SELECT g.started_ms, g.ended_ms, l.identity, g.series_id, g.records_new, g.blocks_read,"
          " g.complete, g.error, ") +
      (placed ? "g.visit_ms, g.utc_offset_s, g.clock_drift, g.clock_set, g.clock_drift_after"
              : "NULL, NULL, NULL, NULL, NULL") +
      " FROM sync_log g JOIN logger l ON l.id = g.logger_id";
  reads.sync_log = sync_log + " ORDER BY g.id";
  reads.sync_log_of = sync_log + " WHERE l.identity = ?1 ORDER BY g.id";
  reads.sync_log_since = sync_log + " WHERE l.identity = ?1 AND g." +
                         (placed ? "visit_ms" : "started_ms") + " >= ?2 ORDER BY g.id";
  // Per logger its series and their positions: the records each position
  // counts, and the last record of the newest series.
  reads.summaries =
      std::string("SELECT l.id, l.identity, ") + (placed ? "st.name" : "NULL") +
      ", (SELECT count(*) FROM series s WHERE s.logger_id = l.id),"
      " (SELECT coalesce(sum(p.records), 0) FROM series s JOIN position p ON p.series_id = s.id"
      "  WHERE s.logger_id = l.id),"
      " (SELECT p.last_time FROM series s JOIN position p ON p.series_id = s.id"
      "  WHERE s.logger_id = l.id ORDER BY s.first_time DESC, s.id DESC LIMIT 1)"
      " FROM logger l " +
      (placed ? "LEFT JOIN station st ON st.id = l.station_id"
                " ORDER BY st.name IS NULL, st.name, l.identity"
              : "ORDER BY l.identity");
  const std::string visit = placed ? "visit_ms" : "started_ms";
  reads.visits = "SELECT " + visit + ", complete, error, " +
                 (placed ? "utc_offset_s, clock_drift, clock_drift_after" : "NULL, NULL, NULL") +
                 " FROM sync_log WHERE logger_id = ?1 ORDER BY " + visit + " DESC, id";
  const bool installed = version >= kInstallationsVersion;
  reads.station_versions = std::string(
                               "SELECT seen_ms, port, latitude, longitude, elevation, utc_offset_s,"
                               " clock_max_drift, ") +
                           (installed ? "comment" : "''") +
                           " FROM station_version WHERE station_id = ?1 ORDER BY seen_ms";
  reads.station_loggers =
      std::string("SELECT g.n, g.logger, c.channel, c.depth, c.sensor, ") +
      (installed ? "g.since_ms, c.depth_to, c.serial, c.saturation" : "NULL, NULL, NULL, NULL") +
      " FROM station_logger g LEFT JOIN logger_channel c ON c.station_id = g.station_id"
      " AND c.seen_ms = g.seen_ms AND c.n = g.n"
      " WHERE g.station_id = ?1 AND g.seen_ms = ?2 ORDER BY g.n, c.channel";
  return reads;
}

struct Identity {
  std::int64_t application_id = 0;
  std::int64_t schema_version = 0;
  std::int64_t objects = 0;  // tables, indexes, ... of any program
  bool Fresh() const { return application_id == 0 && schema_version == 0 && objects == 0; }
};

// One statement, so one snapshot: a creator commits all three together.
Identity ReadIdentity(const Connection& db) {
  Statement query(db,
                  "SELECT (SELECT application_id FROM pragma_application_id),"
                  " (SELECT user_version FROM pragma_user_version),"
                  " (SELECT count(*) FROM sqlite_schema)");
  query.Step();
  return {query.Int(0), query.Int(1), query.Int(2)};
}

// Refuses a database that is not an archive of a schema this program
// knows; gives its version, 0 for a database with nothing in it yet.
std::int64_t CheckIdentity(const Identity& identity, const std::string& location) {
  if (identity.Fresh()) return 0;
  if (identity.application_id != kSqliteApplicationId) {
    throw ArchiveError(
        Cause::kNotAnArchive,
        Message(location, "not an archive: an SQLite database of another program; left as it is"));
  }
  if (identity.schema_version < 1 || identity.schema_version > kSqliteSchemaVersion) {
    throw ArchiveError(
        Cause::kOtherVersion,
        Message(location, "archive of schema version " + std::to_string(identity.schema_version) +
                              ", this program knows version " +
                              std::to_string(kSqliteSchemaVersion) + "; left as it is"));
  }
  return identity.schema_version;
}

void UseWriteAheadLog(Connection& db) {
  Statement mode(db, "PRAGMA journal_mode=WAL");
  mode.Step();
  if (mode.Text(0) != "wal") {
    throw ArchiveError(Cause::kFailed,
                       Message(db.Location(), "cannot keep a write-ahead log (journal mode " +
                                                  mode.Text(0) + ")"));
  }
}

// The -wal and -shm files stay beside the archive when the last writer
// closes it (the log emptied), so that a user who may read the archive but
// not write its folder can read it: SQLite reads a write-ahead-log database
// only with both files there. Its close still checkpoints the log into the
// file.
void KeepLogFiles(Connection& db) {
  int keep = 1;
  sqlite3_file_control(db.Handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
  // At the close the kept log is cut to nothing.
  db.Exec("PRAGMA journal_size_limit=4194304");
}

void SetVersion(Connection& db) {
  db.Exec(("PRAGMA application_id=" + std::to_string(kSqliteApplicationId)).c_str());
  db.Exec(("PRAGMA user_version=" + std::to_string(kSqliteSchemaVersion)).c_str());
}

// Makes `db` an archive of this schema, or refuses it untouched; gives the
// version it is read as. A writer creates a new archive and upgrades an old
// one, each in one transaction: a program killed meanwhile leaves the
// database as it was.
std::int64_t PrepareArchive(Connection& db, Access access) {
  const std::int64_t version = CheckIdentity(ReadIdentity(db), db.Location());
  if (access == Access::kRead) {
    if (version == 0)
      throw ArchiveError(Cause::kNotAnArchive,
                         Message(db.Location(), "not an archive: an empty database"));
    db.Exec("PRAGMA query_only=ON");
    return version;
  }
  if (db.ReadOnly()) {
    throw ArchiveError(Cause::kReadOnly,
                       Message(db.Location(), "read-only: the archive cannot be written"));
  }
  UseWriteAheadLog(db);
  KeepLogFiles(db);
  if (version < kSqliteSchemaVersion) {
    // Another program may be creating or upgrading it at the same time: the
    // one that gets the write lock first does it, the other finds it done.
    WriteTransaction transaction(db);
    const std::int64_t found = CheckIdentity(ReadIdentity(db), db.Location());
    if (found == 0) db.Exec(Schema().c_str());
    if (found == 1) db.Exec(UpgradeFrom1().c_str());
    if (found < kInstallationsVersion) db.Exec(UpgradeFrom2().c_str());
    if (found < kSqliteSchemaVersion) SetVersion(db);
    transaction.Commit();
  }
  // A commit is on the disk when CommitBlocks returns, so what a sync
  // reports collected survives a power cut too.
  db.Exec("PRAGMA synchronous=FULL");
  return kSqliteSchemaVersion;
}

// SQLite answers some locks of a new archive's set-up (its journal mode, the
// schema's creation by another connection) at once with "busy", without its
// busy handler: so the set-up is tried again until the busy time-out has
// really passed.
std::int64_t PrepareWhileBusy(Connection& db, const OpenOptions& options) {
  const auto give_up = std::chrono::steady_clock::now() + options.busy_timeout;
  for (;;) {
    try {
      return PrepareArchive(db, options.access);
    } catch (const ArchiveError& error) {
      if (error.cause() != Cause::kBusy || std::chrono::steady_clock::now() >= give_up) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  return file.parent_path().empty() ? "." : file.parent_path();
}

void CreateFolder(const std::filesystem::path& file, const std::string& location) {
  const std::filesystem::path folder = file.parent_path();
  if (folder.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!error) return;
  const bool not_writable = error == std::errc::read_only_file_system ||
                            error == std::errc::permission_denied ||
                            error == std::errc::operation_not_permitted;
  throw ArchiveError(not_writable ? Cause::kReadOnly : Cause::kCannotOpen,
                     Message(location, std::string(not_writable ? "read-only: " : "") +
                                           "cannot create its folder " + folder.string() + " (" +
                                           error.message() + ")"));
}

// SQLite keeps its write-ahead log beside the file: both must be writable.
// Asked of the system, since SQLite itself says only that a file it could
// not create is missing.
void CheckWritable(const std::filesystem::path& file, const std::string& location) {
  for (const std::filesystem::path& place : {FolderOf(file), file}) {
    if (access(place.c_str(), F_OK) != 0) continue;
    if (access(place.c_str(), W_OK) != 0) {
      const int error = errno;
      throw ArchiveError(Cause::kReadOnly,
                         Message(location, "read-only: " + place.string() + " cannot be written (" +
                                               std::generic_category().message(error) + ")"));
    }
  }
}

// A reader that may not write the folder needs the -wal and -shm files
// there (writers keep them, KeepLogFiles); an archive last written by a
// program that removed them is refused with why, rather than read as one
// that no writer could change meanwhile.
void CheckReadableWithoutFolder(const std::filesystem::path& file, const std::string& location) {
  const std::filesystem::path folder = FolderOf(file);
  if (access(folder.c_str(), W_OK) == 0 || errno == ENOENT) return;
  const int error = errno;
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::path kept = file;
    kept += suffix;
    if (access(kept.c_str(), R_OK) == 0) continue;
    throw ArchiveError(
        Cause::kReadOnly,
        Message(location, "read-only: " + folder.string() + " cannot be written (" +
                              std::generic_category().message(error) + ") and " +
                              kept.filename().string() +
                              " is not there to be read; a sync by a user who may write the "
                              "folder leaves it there"));
  }
}

// What SQLite opens: the file itself, or, to read an archive on a read-only
// file system, the file as one that cannot change. SQLite cannot keep the
// shared index of its write-ahead log there, and with no log left beside
// the file (it is removed when the last writer closes) and no writer
// possible, the file alone is the whole archive.
struct Target {
  std::string name;
  int flags = 0;
};

bool OnReadOnlyFileSystem(const std::filesystem::path& file) {
  struct statvfs info {};
  return statvfs(FolderOf(file).c_str(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

std::string ImmutableUri(const std::filesystem::path& file) {
  std::string uri = "file:";
  for (const char c : std::filesystem::absolute(file).string()) {
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[static_cast<unsigned char>(c) >> 4];
      uri += kHex[c & 0x0F];
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

Target OpenTarget(const std::filesystem::path& file, Access access) {
  if (access == Access::kWrite) return {file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE};
  std::filesystem::path log = file;
  log += "-wal";
  if (OnReadOnlyFileSystem(file) && std::filesystem::exists(file) &&
      !std::filesystem::exists(log)) {
    return {ImmutableUri(file), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI};
  }
  if (std::filesystem::exists(file)) CheckReadableWithoutFolder(file, file.string());
  return {file.string(), SQLITE_OPEN_READONLY};
}

class SqliteArchive final : public SelectingArchive {
 public:
  SqliteArchive(const std::filesystem::path& file, const OpenOptions& options)
      : SqliteArchive(OpenTarget(file, options.access), file.string(), options) {}

  SqliteArchive(const Target& target, std::string location, const OpenOptions& options)
      : db_(target.name, std::move(location), target.flags, options.busy_timeout),
        version_(PrepareWhileBusy(db_, options)) {
    Reads reads = ReadsOf(version_);
    // Version 1 has no stations.
    if (version_ >= 2) stations_ = std::make_unique<StationStatements>(db_, reads, version_);
    reads_ = std::make_unique<ReadStatements>(db_, std::move(reads));
    if (version_ == kSqliteSchemaVersion) writes_ = std::make_unique<WriteStatements>(db_);
  }

  const std::string& Location() const override { return db_.Location(); }

  bool SchemaChanged() const override { return ReadIdentity(db_).schema_version != version_; }

  SeriesId AddSeries(const SeriesKey& key, const ChannelMasks& masks) override {
    if (const auto fault = SeriesKeyFault(key)) Refuse(*fault);
    WriteStatements& writes = Writes();
    WriteTransaction transaction(db_);
    const std::int64_t logger = LoggerId(key.logger);
    std::optional<SeriesId> id = FindSeriesId(logger, key);
    if (!id) {
      Statement& add = writes.add_series;
      const ResetAtExit reset(add);
      add.Bind(1, logger)
          .Bind(2, std::int64_t{key.first_sector})
          .Bind(3, std::int64_t{key.first_time})
          .Bind(4, std::span<const std::uint8_t>(masks));
      add.Step();
      id = sqlite3_last_insert_rowid(db_.Handle());
    }
    transaction.Commit();
    return *id;
  }

  std::uint64_t CommitBlocks(SeriesId series, std::span<const Record> records,
                             const Position& reached) override {
    WriteStatements& writes = Writes();
    const std::optional<ChannelMasks> masks = SeriesMasks(series);
    if (!masks) Refuse("no series " + std::to_string(series));
    if (const auto fault = BatchFault(series, ChannelCount(*masks), records, reached))
      Refuse(*fault);

    WriteTransaction transaction(db_);
    std::uint64_t added = 0;
    std::uint64_t place = *FirstPlace(records.size(), reached);
    Statement& insert = writes.insert_record;
    for (const Record& record : records) {
      const ResetAtExit reset(insert);
      EncodeWords(record.words, word_bytes_);
      insert.Bind(1, series)
          .Bind(2, static_cast<std::int64_t>(place++))
          .Bind(3, std::int64_t{record.time})
          .Bind(4, std::span<const std::uint8_t>(word_bytes_));
      insert.Step();
      added += static_cast<std::uint64_t>(sqlite3_changes(db_.Handle()));
    }
    Statement& position = writes.set_position;
    const ResetAtExit reset(position);
    position.Bind(1, series)
        .Bind(2, std::int64_t{reached.sector})
        .Bind(3, std::int64_t{reached.block})
        .Bind(4, static_cast<std::int64_t>(reached.records))
        .Bind(5, std::int64_t{reached.last_time});
    position.Step();
    transaction.Commit();
    return added;
  }

  std::optional<Position> GetPosition(SeriesId series) const override {
    Statement& get = reads_->get_position;
    const ResetAtExit reset(get);
    get.Bind(1, series);
    std::optional<Position> position;
    if (get.Step()) {
      position =
          Position{static_cast<std::uint8_t>(get.Int(0)), static_cast<std::uint8_t>(get.Int(1)),
                   static_cast<std::uint64_t>(get.Int(2)), static_cast<std::uint32_t>(get.Int(3))};
    }
    return position;
  }

  void ForEachRecord(SeriesId series, const TimeRange& range,
                     const std::function<void(const RecordView&)>& visit) const override {
    // A statement of its own: `visit` may query the archive meanwhile.
    Statement query(db_, reads_->records_sql.c_str());
    query.Bind(1, series)
        .Bind(2, std::int64_t{range.from.value_or(0)})
        .Bind(3, std::int64_t{range.to.value_or(kLastTime)});
    std::vector<std::uint16_t> words;
    while (query.Step()) {
      const auto time = static_cast<std::uint32_t>(query.Int(0));
      if (!DecodeWords(query.Blob(1), words)) {
        throw ArchiveError(Cause::kCannotOpen,
                           Message(Location(), DamagedRecordText(series, time)));
      }
      visit(RecordView{time, words});
    }
  }

  std::uint64_t ForEachRecordFrom(
      SeriesId series, std::uint64_t place, std::uint64_t count,
      const std::function<void(const RecordView&)>& visit) const override {
    Statement& query = reads_->records_from;
    const ResetAtExit reset(query);
    query.Bind(1, series).Bind(2, Stored(place)).Bind(3, Stored(count));
    std::vector<std::uint16_t> words;
    std::uint64_t next = place;
    while (query.Step()) {
      const auto time = static_cast<std::uint32_t>(query.Int(0));
      if (!DecodeWords(query.Blob(1), words)) {
        throw ArchiveError(Cause::kCannotOpen,
                           Message(Location(), DamagedRecordText(series, time)));
      }
      next = query.IsNull(2) ? next + 1 : static_cast<std::uint64_t>(query.Int(2)) + 1;
      visit(RecordView{time, words});
    }
    return next;
  }

  std::optional<PlaceSpan> PlacesWithin(SeriesId series, const TimeRange& range) const override {
    Statement& query = reads_->places_within;
    const ResetAtExit reset(query);
    query.Bind(1, series)
        .Bind(2, std::int64_t{range.from.value_or(0)})
        .Bind(3, std::int64_t{range.to.value_or(kLastTime)});
    query.Step();
    if (query.IsNull(0) || query.Int(1) < query.Int(0)) return std::nullopt;
    return PlaceSpan{static_cast<std::uint64_t>(query.Int(0)),
                     static_cast<std::uint64_t>(query.Int(1))};
  }

  std::uint64_t CountRecords(SeriesId series, const TimeRange& range) const override {
    Statement count(db_,
                    "SELECT count(*) FROM record WHERE series_id = ?1 AND time BETWEEN ?2 AND ?3");
    count.Bind(1, series)
        .Bind(2, std::int64_t{range.from.value_or(0)})
        .Bind(3, std::int64_t{range.to.value_or(kLastTime)});
    count.Step();
    return static_cast<std::uint64_t>(count.Int(0));
  }

  std::optional<Record> RecordAt(SeriesId series, std::uint64_t place) const override {
    // Only a writer resumes a series, and a writer's archive is of this version.
    if (!writes_) return std::nullopt;
    Statement& query = writes_->record_at;
    const ResetAtExit reset(query);
    query.Bind(1, series).Bind(2, static_cast<std::int64_t>(place));
    if (!query.Step()) return std::nullopt;
    Record record{static_cast<std::uint32_t>(query.Int(0)), {}};
    if (!DecodeWords(query.Blob(1), record.words)) {
      throw ArchiveError(Cause::kCannotOpen,
                         Message(Location(), DamagedRecordText(series, record.time)));
    }
    return record;
  }

  void LogSync(const SyncLogEntry& entry) override {
    if (const auto fault = SyncEntryFault(entry)) Refuse(*fault);
    WriteStatements& writes = Writes();
    WriteTransaction transaction(db_);
    const std::int64_t logger = LoggerId(entry.logger);
    Statement& add = writes.add_sync;
    const ResetAtExit reset(add);
    add.Bind(1, Milliseconds(entry.started))
        .Bind(2, Milliseconds(entry.ended))
        .Bind(3, logger)
        .BindOptional(4, entry.series)
        .Bind(5, static_cast<std::int64_t>(entry.records_new))
        .Bind(6, static_cast<std::int64_t>(entry.blocks_read))
        .Bind(7, std::int64_t{entry.complete})
        .Bind(8, entry.error)
        .Bind(9, Milliseconds(entry.visit.value_or(entry.started)))
        .BindOptional(10, entry.utc_offset_s)
        .BindOptional(11, entry.clock_drift)
        .BindOptional(12, entry.clock_set)
        .BindOptional(13, entry.clock_drift_after);
    add.Step();
    if (entry.utc_offset_s) {
      Statement& offset = writes.set_offset;
      const ResetAtExit reset_offset(offset);
      offset.Bind(1, std::int64_t{*entry.utc_offset_s}).Bind(2, logger);
      offset.Step();
    }
    transaction.Commit();
  }

  std::vector<SyncLogEntry> SyncLog() const override { return ReadLog(reads_->sync_log); }

  std::vector<SyncLogEntry> SyncLogOf(std::string_view logger) const override {
    Statement& query = reads_->sync_log_of;
    query.Bind(1, logger);
    return ReadLog(query);
  }

  std::vector<SyncLogEntry> SyncLogSince(
      std::string_view logger, std::chrono::system_clock::time_point since) const override {
    Statement& query = reads_->sync_log_since;
    query.Bind(1, logger).Bind(2, Milliseconds(since));
    return ReadLog(query);
  }

  void NoteStation(const StationInfo& station,
                   std::chrono::system_clock::time_point seen) override {
    WriteStatements& writes = Writes();
    WriteTransaction transaction(db_);
    const std::int64_t id = StationId(station.name);
    const std::vector<StationVersion> versions = Versions(id);
    if (!versions.empty() && versions.back().station == station) return;
    // Two versions of one instant: the later one keeps the next millisecond.
    std::int64_t seen_ms = Milliseconds(seen);
    if (!versions.empty()) seen_ms = std::max(seen_ms, Milliseconds(versions.back().seen) + 1);
    {
      Statement& add = writes.add_station_version;
      const ResetAtExit reset(add);
      add.Bind(1, id)
          .Bind(2, seen_ms)
          .Bind(3, station.port)
          .BindOptional(4, station.latitude)
          .BindOptional(5, station.longitude)
          .BindOptional(6, station.elevation)
          .BindOptional(7, station.utc_offset_s)
          .Bind(8, station.clock_max_drift)
          .Bind(9, station.comment);
      add.Step();
    }
    for (const NetworkRow& row : NetworkRows(station.network)) {
      Statement& add = writes.add_network_row;
      const ResetAtExit reset(add);
      add.Bind(1, id).Bind(2, seen_ms).Bind(3, row.key).Bind(4, row.n).Bind(5, row.value);
      add.Step();
    }
    for (std::size_t n = 0; n < station.loggers.size(); ++n) {
      const LoggerChannels& logger = station.loggers[n];
      {
        Statement& add = writes.add_station_logger;
        const ResetAtExit reset(add);
        const std::optional<std::int64_t> since =
            logger.since ? std::optional(Milliseconds(*logger.since)) : std::nullopt;
        add.Bind(1, id)
            .Bind(2, seen_ms)
            .Bind(3, static_cast<std::int64_t>(n))
            .Bind(4, logger.logger)
            .BindOptional(5, since);
        add.Step();
      }
      for (const ChannelRow& row : ChannelRows(logger)) {
        Statement& add = writes.add_channel;
        const ResetAtExit reset(add);
        add.Bind(1, id)
            .Bind(2, seen_ms)
            .Bind(3, static_cast<std::int64_t>(n))
            .Bind(4, row.channel)
            .BindOptional(5, row.depth)
            .BindOptional(6, row.sensor)
            .BindOptional(7, row.depth_to)
            .BindOptional(8, row.serial)
            .BindOptional(9, row.saturation);
        add.Step();
      }
    }
    transaction.Commit();
  }

  void NameLogger(std::string_view logger, std::string_view station) override {
    if (logger.empty()) Refuse("a logger needs its identity");
    WriteStatements& writes = Writes();
    WriteTransaction transaction(db_);
    const std::int64_t logger_id = LoggerId(logger);
    const std::int64_t station_id = StationId(station);
    Statement& name = writes.name_logger;
    const ResetAtExit reset(name);
    name.Bind(1, station_id).Bind(2, logger_id);
    name.Step();
    transaction.Commit();
  }

  std::vector<StationVersion> StationHistory(std::string_view name) const override {
    if (!stations_) return {};
    Statement& find = stations_->find_station;
    const ResetAtExit reset(find);
    find.Bind(1, name);
    if (!find.Step()) return {};
    return Versions(find.Int(0));
  }

  std::vector<LoggerSummary> Summaries() const override {
    Statement& query = reads_->summaries;
    const ResetAtExit reset(query);
    std::vector<LoggerSummary> summaries;
    while (query.Step()) {
      LoggerSummary& summary = summaries.emplace_back();
      summary.logger = query.Text(1);
      if (!query.IsNull(2)) summary.station = query.Text(2);
      summary.series = static_cast<std::uint64_t>(query.Int(3));
      summary.records = static_cast<std::uint64_t>(query.Int(4));
      if (!query.IsNull(5)) summary.last_record = static_cast<std::uint32_t>(query.Int(5));
      FoldVisits(query.Int(0), summary);
    }
    return summaries;
  }

  OperatorFlag AddFlag(const NewFlag& flag) override {
    if (const auto fault = FlagFault(flag)) Refuse(*fault);
    WriteStatements& writes = Writes();
    OperatorFlag kept{flag, 0, UserName()};
    WriteTransaction transaction(db_);
    const std::int64_t logger = LoggerId(flag.logger);
    Statement& add = writes.add_flag;
    const ResetAtExit reset(add);
    add.Bind(1, logger)
        .Bind(2, FlagChannelsText(flag.channels))
        .Bind(3, flag.from_utc)
        .Bind(4, flag.to_utc)
        .Bind(5, flag.reason)
        .Bind(6, Milliseconds(flag.made))
        .Bind(7, kept.by);
    add.Step();
    kept.id = sqlite3_last_insert_rowid(db_.Handle());
    transaction.Commit();
    return kept;
  }

  std::vector<OperatorFlag> FlagsInForce(const FlagSelection& selection) const override {
    if (!writes_) return {};  // an archive of before the flags
    Statement& query = writes_->flags_in_force;
    const ResetAtExit reset(query);
    if (selection.logger) query.Bind(1, *selection.logger);
    if (selection.station) query.Bind(2, *selection.station);
    std::vector<OperatorFlag> flags;
    while (query.Step()) {
      OperatorFlag& flag = flags.emplace_back();
      flag.id = query.Int(0);
      flag.logger = query.Text(1);
      flag.channels = FlagChannelsOf(query.Text(2));
      flag.from_utc = query.Int(3);
      flag.to_utc = query.Int(4);
      flag.reason = query.Text(5);
      flag.made = TimePoint(query.Int(6));
      flag.by = query.Text(7);
    }
    return flags;
  }

  void RemoveFlag(FlagId id, std::chrono::system_clock::time_point when) override {
    WriteStatements& writes = Writes();
    WriteTransaction transaction(db_);
    Statement& remove = writes.remove_flag;
    const ResetAtExit reset(remove);
    remove.Bind(1, id).Bind(2, Milliseconds(when)).Bind(3, UserName());
    remove.Step();
    if (sqlite3_changes(db_.Handle()) == 0) Refuse(NoFlagText(id));
    transaction.Commit();
  }

 private:
  // Prepared once: a sync stores thousands of records a minute.
  struct ReadStatements {
    ReadStatements(const Connection& db, Reads reads)
        : records_sql(std::move(reads.records)),
          records_from(db, reads.records_from.c_str()),
          places_within(db, reads.places_within.c_str()),
          get_position(
              db, "SELECT sector, block, records, last_time FROM position WHERE series_id = ?1"),
          select_series(db, reads.select_series.c_str()),
          sync_log(db, reads.sync_log.c_str()),
          sync_log_of(db, reads.sync_log_of.c_str()),
          sync_log_since(db, reads.sync_log_since.c_str()),
          summaries(db, reads.summaries.c_str()),
          visits(db, reads.visits.c_str()) {}
    std::string records_sql;
    Statement records_from, places_within, get_position, select_series, sync_log, sync_log_of,
        sync_log_since, summaries, visits;
  };
  // Of an archive with stations (version 2 on).
  struct StationStatements {
    StationStatements(const Connection& db, const Reads& reads, std::int64_t version)
        : find_station(db, "SELECT id FROM station WHERE name = ?1"),
          versions(db, reads.station_versions.c_str()),
          loggers(db, reads.station_loggers.c_str()),
          network(version >= kInstallationsVersion
                      ? std::make_unique<Statement>(
                            db,
                            "SELECT key, n, value FROM station_network"
                            " WHERE station_id = ?1 AND seen_ms = ?2 ORDER BY key, n")
                      : nullptr) {}
    Statement find_station, versions, loggers;
    std::unique_ptr<Statement> network;  // none before version 3
  };
  // Of an archive of this version alone.
  struct WriteStatements {
    explicit WriteStatements(const Connection& db)
        : find_logger(db, "SELECT id FROM logger WHERE identity = ?1"),
          add_logger(db, "INSERT INTO logger(identity) VALUES (?1)"),
          find_series(db,
                      "SELECT id FROM series WHERE logger_id = ?1 AND first_sector = ?2 AND "
                      "first_time = ?3"),
          series_masks(db, "SELECT masks FROM series WHERE id = ?1"),
          add_series(db,
                     "INSERT INTO series(logger_id, first_sector, first_time, masks) VALUES (?1, "
                     "?2, ?3, ?4)"),
          insert_record(db,
                        "INSERT INTO record(series_id, place, time, words) VALUES (?1, ?2, ?3, ?4)"
                        " ON CONFLICT DO NOTHING"),
          record_at(db, "SELECT time, words FROM record WHERE series_id = ?1 AND place = ?2"),
          set_position(db, kSetPosition),
          add_sync(db,
                   "INSERT INTO sync_log(started_ms, ended_ms, logger_id, series_id, records_new,"
                   " blocks_read, complete, error, visit_ms, utc_offset_s, clock_drift, clock_set,"
                   " clock_drift_after) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12,"
                   " ?13)"),
          set_offset(db, "UPDATE logger SET utc_offset_s = ?1 WHERE id = ?2"),
          add_station(db, "INSERT INTO station(name) VALUES (?1)"),
          add_station_version(db,
                              "INSERT INTO station_version(station_id, seen_ms, port, latitude,"
                              " longitude, elevation, utc_offset_s, clock_max_drift, comment)"
                              " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"),
          add_network_row(db,
                          "INSERT INTO station_network(station_id, seen_ms, key, n, value)"
                          " VALUES (?1, ?2, ?3, ?4, ?5)"),
          add_station_logger(db,
                             "INSERT INTO station_logger(station_id, seen_ms, n, logger, since_ms)"
                             " VALUES (?1, ?2, ?3, ?4, ?5)"),
          add_channel(db,
                      "INSERT INTO logger_channel(station_id, seen_ms, n, channel, depth, sensor,"
                      " depth_to, serial, saturation) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"),
          name_logger(db, "UPDATE logger SET station_id = ?1 WHERE id = ?2"),
          add_flag(db,
                   "INSERT INTO operator_flag(logger_id, channels, from_utc, to_utc, reason,"
                   " made_ms, made_by) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
          // ?1 a logger's identity or NULL, ?2 a station's name or NULL.
          flags_in_force(db,
                         "SELECT f.id, l.identity, f.channels, f.from_utc, f.to_utc, f.reason,"
                         " f.made_ms, f.made_by FROM operator_flag f"
                         " JOIN logger l ON l.id = f.logger_id"
                         " LEFT JOIN station st ON st.id = l.station_id"
                         " WHERE f.removed_ms IS NULL AND (?1 IS NULL OR l.identity = ?1)"
                         " AND (?2 IS NULL OR st.name = ?2) ORDER BY f.id"),
          remove_flag(db,
                      "UPDATE operator_flag SET removed_ms = ?2, removed_by = ?3"
                      " WHERE id = ?1 AND removed_ms IS NULL") {}
    Statement find_logger, add_logger, find_series, series_masks, add_series, insert_record,
        record_at, set_position, add_sync, set_offset, add_station, add_station_version,
        add_network_row, add_station_logger, add_channel, name_logger, add_flag, flags_in_force,
        remove_flag;
  };

  [[noreturn]] void Refuse(const std::string& what) const {
    throw ArchiveError(Cause::kInvalid, Message(Location(), what));
  }

  // An old archive open for reading is never written.
  WriteStatements& Writes() {
    if (!writes_)
      throw ArchiveError(Cause::kReadOnly,
                         Message(Location(), "read-only: the archive is open for reading"));
    return *writes_;
  }

  // Within a write transaction: the logger's row, added when it is new.
  std::int64_t LoggerId(std::string_view identity) {
    WriteStatements& writes = Writes();
    return FindOrAdd(writes.find_logger, writes.add_logger, identity);
  }

  // Within a write transaction: the station's row, added when it is new.
  std::int64_t StationId(std::string_view name) {
    WriteStatements& writes = Writes();
    return FindOrAdd(stations_->find_station, writes.add_station, name);
  }

  // The id of the row that `find` finds by `key`, else of the one `add`
  // adds with it.
  std::int64_t FindOrAdd(Statement& find, Statement& add, std::string_view key) {
    {
      const ResetAtExit reset(find);
      find.Bind(1, key);
      if (find.Step()) return find.Int(0);
    }
    const ResetAtExit reset(add);
    add.Bind(1, key);
    add.Step();
    return sqlite3_last_insert_rowid(db_.Handle());
  }

  std::vector<StationVersion> Versions(std::int64_t station) const {
    std::vector<StationVersion> versions;
    {
      Statement& query = stations_->versions;
      const ResetAtExit reset(query);
      query.Bind(1, station);
      while (query.Step()) {
        StationVersion& version = versions.emplace_back();
        version.seen = TimePoint(query.Int(0));
        version.station.port = query.Text(1);
        version.station.latitude = query.OptionalDouble(2);
        version.station.longitude = query.OptionalDouble(3);
        version.station.elevation = query.OptionalDouble(4);
        if (!query.IsNull(5))
          version.station.utc_offset_s = static_cast<std::int32_t>(query.Int(5));
        version.station.clock_max_drift = query.Int(6);
        version.station.comment = query.Text(7);
      }
    }
    std::string name;
    {
      Statement find(db_, "SELECT name FROM station WHERE id = ?1");
      find.Bind(1, station);
      if (find.Step()) name = find.Text(0);
    }
    const auto text = [](const Statement& query, int column) {
      return query.IsNull(column) ? std::nullopt : std::optional(query.Text(column));
    };
    for (StationVersion& version : versions) {
      version.station.name = name;
      Statement& query = stations_->loggers;
      const ResetAtExit reset(query);
      query.Bind(1, station).Bind(2, Milliseconds(version.seen));
      std::int64_t n = -1;
      while (query.Step()) {
        if (query.Int(0) != n) {
          n = query.Int(0);
          LoggerChannels& logger = version.station.loggers.emplace_back();
          logger.logger = query.Text(1);
          if (!query.IsNull(5)) logger.since = TimePoint(query.Int(5));
        }
        if (query.IsNull(2)) continue;
        AddChannelRow(version.station.loggers.back(),
                      {query.Int(2), query.OptionalDouble(3), query.OptionalDouble(6),
                       text(query, 4), text(query, 7), query.OptionalDouble(8)});
      }
      if (!stations_->network) continue;
      Statement& network = *stations_->network;
      const ResetAtExit reset_network(network);
      network.Bind(1, station).Bind(2, Milliseconds(version.seen));
      while (network.Step())
        AddNetworkRow(version.station.network, {network.Text(0), network.Int(1), network.Text(2)});
    }
    return versions;
  }

  void FoldVisits(std::int64_t logger, LoggerSummary& summary) const {
    Statement& query = reads_->visits;
    const ResetAtExit reset(query);
    query.Bind(1, logger);
    VisitFold fold(summary);
    while (query.Step()) {
      VisitRow row{query.Int(0), query.Int(1) != 0,    query.Text(2),
                   std::nullopt, query.OptionalInt(4), query.OptionalInt(5)};
      if (!query.IsNull(3)) row.utc_offset_s = static_cast<std::int32_t>(query.Int(3));
      if (!fold.Take(row)) return;
    }
    fold.End();
  }

  std::optional<SeriesId> FindSeriesId(std::int64_t logger, const SeriesKey& key) {
    Statement& find = Writes().find_series;
    const ResetAtExit reset(find);
    find.Bind(1, logger)
        .Bind(2, std::int64_t{key.first_sector})
        .Bind(3, std::int64_t{key.first_time});
    if (!find.Step()) return std::nullopt;
    return find.Int(0);
  }

  std::optional<ChannelMasks> SeriesMasks(SeriesId series) {
    Statement& find = Writes().series_masks;
    const ResetAtExit reset(find);
    find.Bind(1, series);
    if (!find.Step()) return std::nullopt;
    return MasksOf(find.Blob(0));
  }

  // The entries `query` steps to, the columns of Reads::sync_log.
  static std::vector<SyncLogEntry> ReadLog(Statement& query) {
    const ResetAtExit reset(query);
    std::vector<SyncLogEntry> log;
    while (query.Step()) {
      SyncLogEntry& entry = log.emplace_back();
      entry.started = TimePoint(query.Int(0));
      entry.ended = TimePoint(query.Int(1));
      entry.logger = query.Text(2);
      entry.series = query.OptionalInt(3);
      entry.records_new = static_cast<std::uint64_t>(query.Int(4));
      entry.blocks_read = static_cast<std::uint64_t>(query.Int(5));
      entry.complete = query.Int(6) != 0;
      entry.error = query.Text(7);
      // A visit that began with its first series is logged as such.
      if (!query.IsNull(8) && query.Int(8) != query.Int(0)) entry.visit = TimePoint(query.Int(8));
      if (!query.IsNull(9)) entry.utc_offset_s = static_cast<std::int32_t>(query.Int(9));
      entry.clock_drift = query.OptionalInt(10);
      if (!query.IsNull(11)) entry.clock_set = query.Int(11) != 0;
      entry.clock_drift_after = query.OptionalInt(12);
    }
    return log;
  }

  std::vector<SeriesInfo> SelectSeries(std::optional<std::string_view> logger,
                                       std::optional<SeriesId> id) const override {
    Statement& query = reads_->select_series;
    const ResetAtExit reset(query);
    if (logger) query.Bind(1, *logger);
    if (id) query.Bind(2, *id);
    std::vector<SeriesInfo> found;
    while (query.Step()) {
      SeriesInfo& info = found.emplace_back();
      info.id = query.Int(0);
      info.key = {query.Text(1), static_cast<std::uint8_t>(query.Int(2)),
                  static_cast<std::uint32_t>(query.Int(3))};
      info.masks = MasksOf(query.Blob(4));
      info.records = static_cast<std::uint64_t>(query.Int(5));
      if (!query.IsNull(6)) info.last_time = static_cast<std::uint32_t>(query.Int(6));
      if (!query.IsNull(7)) info.utc_offset_s = static_cast<std::int32_t>(query.Int(7));
    }
    return found;
  }

  Connection db_;
  std::int64_t version_;  // as it is read
  std::unique_ptr<StationStatements> stations_;  // none of version 1
  std::unique_ptr<ReadStatements> reads_;
  std::unique_ptr<WriteStatements> writes_;
  std::vector<std::uint8_t> word_bytes_;  // reused for every record stored
};

}  // namespace

// A device, a FIFO or a folder is no database: SQLite would read a device
// for ever, wait for a FIFO's writer, or fail with a text that hides why.
void CheckRegularFile(const std::filesystem::path& file) {
  struct stat info {};
  if (stat(file.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return;
  throw ArchiveError(Cause::kNotAnArchive,
                     Message(file.string(), "not an archive: not a regular file"));
}

std::unique_ptr<Archive> OpenSqliteArchive(const std::filesystem::path& file,
                                           const OpenOptions& options) {
  CheckRegularFile(file);
  if (options.access == Access::kWrite) {
    CreateFolder(file, file.string());
    CheckWritable(file, file.string());
  }
  return std::make_unique<SqliteArchive>(file, options);
}

}  // namespace archive
