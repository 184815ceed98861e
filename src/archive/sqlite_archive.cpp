#include "archive/sqlite_archive.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "archive/archive_messages.h"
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

constexpr const char* kSchema = R"sql(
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

// Series with their counts; ?1 a logger's identity or NULL, ?2 a series id or NULL.
constexpr const char* kSelectSeries = R"sql(
SELECT s.id, l.identity, s.first_sector, s.first_time, s.masks,
       (SELECT count(*) FROM record r WHERE r.series_id = s.id),
       (SELECT max(r.time) FROM record r WHERE r.series_id = s.id)
FROM series s JOIN logger l ON l.id = s.logger_id
WHERE (?1 IS NULL OR l.identity = ?1) AND (?2 IS NULL OR s.id = ?2)
ORDER BY s.first_time, s.id
)sql";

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

// Refuses a database that is not an archive of this schema; true for a
// database with nothing in it yet.
bool CheckIdentity(const Identity& identity, const std::string& location) {
  if (identity.Fresh()) return true;
  if (identity.application_id != kSqliteApplicationId) {
    throw ArchiveError(
        Cause::kNotAnArchive,
        Message(location, "not an archive: an SQLite database of another program; left as it is"));
  }
  if (identity.schema_version != kSqliteSchemaVersion) {
    throw ArchiveError(
        Cause::kOtherVersion,
        Message(location, "archive of schema version " + std::to_string(identity.schema_version) +
                              ", this program knows version " +
                              std::to_string(kSqliteSchemaVersion) + "; left as it is"));
  }
  return false;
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

void CreateSchema(Connection& db) {
  db.Exec(kSchema);
  db.Exec(("PRAGMA application_id=" + std::to_string(kSqliteApplicationId)).c_str());
  db.Exec(("PRAGMA user_version=" + std::to_string(kSqliteSchemaVersion)).c_str());
}

// Makes `db` an archive of this schema, or refuses it untouched.
void PrepareArchive(Connection& db, Access access) {
  const bool fresh = CheckIdentity(ReadIdentity(db), db.Location());
  if (access == Access::kRead) {
    if (fresh)
      throw ArchiveError(Cause::kNotAnArchive,
                         Message(db.Location(), "not an archive: an empty database"));
    db.Exec("PRAGMA query_only=ON");
    return;
  }
  if (db.ReadOnly()) {
    throw ArchiveError(Cause::kReadOnly,
                       Message(db.Location(), "read-only: the archive cannot be written"));
  }
  UseWriteAheadLog(db);
  KeepLogFiles(db);
  if (fresh) {
    // Another program may be creating it at the same time: the one that
    // gets the write lock first creates it, the other finds it made.
    WriteTransaction transaction(db);
    if (CheckIdentity(ReadIdentity(db), db.Location())) CreateSchema(db);
    transaction.Commit();
  }
  // A commit is on the disk when CommitBlocks returns, so what a sync
  // reports collected survives a power cut too.
  db.Exec("PRAGMA synchronous=FULL");
}

// SQLite answers some locks of a new archive's set-up (its journal mode, the
// schema's creation by another connection) at once with "busy", without its
// busy handler: so the set-up is tried again until the busy time-out has
// really passed.
void PrepareWhileBusy(Connection& db, const OpenOptions& options) {
  const auto give_up = std::chrono::steady_clock::now() + options.busy_timeout;
  for (;;) {
    try {
      PrepareArchive(db, options.access);
      return;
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
      : db_(target.name, std::move(location), target.flags, options.busy_timeout) {
    PrepareWhileBusy(db_, options);
    statements_ = std::make_unique<Statements>(db_);
  }

  const std::string& Location() const override { return db_.Location(); }

  SeriesId AddSeries(const SeriesKey& key, const ChannelMasks& masks) override {
    if (const auto fault = SeriesKeyFault(key)) Refuse(*fault);
    WriteTransaction transaction(db_);
    const std::int64_t logger = LoggerId(key.logger);
    std::optional<SeriesId> id = FindSeriesId(logger, key);
    if (!id) {
      Statement& add = statements_->add_series;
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
    const std::optional<ChannelMasks> masks = SeriesMasks(series);
    if (!masks) Refuse("no series " + std::to_string(series));
    if (const auto fault = BatchFault(series, ChannelCount(*masks), records, reached))
      Refuse(*fault);

    WriteTransaction transaction(db_);
    std::uint64_t added = 0;
    Statement& insert = statements_->insert_record;
    for (const Record& record : records) {
      const ResetAtExit reset(insert);
      EncodeWords(record.words, word_bytes_);
      insert.Bind(1, series)
          .Bind(2, std::int64_t{record.time})
          .Bind(3, std::span<const std::uint8_t>(word_bytes_));
      insert.Step();
      added += static_cast<std::uint64_t>(sqlite3_changes(db_.Handle()));
    }
    Statement& position = statements_->set_position;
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
    Statement& get = statements_->get_position;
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
    Statement query(db_,
                    "SELECT time, words FROM record WHERE series_id = ?1 AND time BETWEEN ?2 AND "
                    "?3 ORDER BY time");
    query.Bind(1, series)
        .Bind(2, std::int64_t{range.from.value_or(0)})
        .Bind(3, range.to.value_or(kLastTime));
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

  std::uint64_t CountRecords(SeriesId series, const TimeRange& range) const override {
    Statement count(db_,
                    "SELECT count(*) FROM record WHERE series_id = ?1 AND time BETWEEN ?2 AND ?3");
    count.Bind(1, series)
        .Bind(2, std::int64_t{range.from.value_or(0)})
        .Bind(3, range.to.value_or(kLastTime));
    count.Step();
    return static_cast<std::uint64_t>(count.Int(0));
  }

  void LogSync(const SyncLogEntry& entry) override {
    if (const auto fault = SyncEntryFault(entry)) Refuse(*fault);
    WriteTransaction transaction(db_);
    Statement& add = statements_->add_sync;
    const ResetAtExit reset(add);
    add.Bind(1, Milliseconds(entry.started))
        .Bind(2, Milliseconds(entry.ended))
        .Bind(3, LoggerId(entry.logger));
    if (entry.series) {
      add.Bind(4, *entry.series);
    } else {
      add.BindNull(4);
    }
    add.Bind(5, static_cast<std::int64_t>(entry.records_new))
        .Bind(6, static_cast<std::int64_t>(entry.blocks_read))
        .Bind(7, std::int64_t{entry.complete})
        .Bind(8, entry.error);
    add.Step();
    transaction.Commit();
  }

  std::vector<SyncLogEntry> SyncLog() const override {
    Statement& query = statements_->sync_log;
    const ResetAtExit reset(query);
    std::vector<SyncLogEntry> log;
    while (query.Step()) {
      SyncLogEntry& entry = log.emplace_back();
      entry.started = TimePoint(query.Int(0));
      entry.ended = TimePoint(query.Int(1));
      entry.logger = query.Text(2);
      if (!query.IsNull(3)) entry.series = query.Int(3);
      entry.records_new = static_cast<std::uint64_t>(query.Int(4));
      entry.blocks_read = static_cast<std::uint64_t>(query.Int(5));
      entry.complete = query.Int(6) != 0;
      entry.error = query.Text(7);
    }
    return log;
  }

 private:
  // Prepared once: a sync stores thousands of records a minute.
  struct Statements {
    explicit Statements(const Connection& db)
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
                        "INSERT INTO record(series_id, time, words) VALUES (?1, ?2, ?3) ON "
                        "CONFLICT DO NOTHING"),
          set_position(db, kSetPosition),
          get_position(
              db, "SELECT sector, block, records, last_time FROM position WHERE series_id = ?1"),
          select_series(db, kSelectSeries),
          add_sync(db,
                   "INSERT INTO sync_log(started_ms, ended_ms, logger_id, series_id, records_new, "
                   "blocks_read,"
                   " complete, error) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
          sync_log(db,
                   "SELECT g.started_ms, g.ended_ms, l.identity, g.series_id, g.records_new, "
                   "g.blocks_read,"
                   " g.complete, g.error FROM sync_log g JOIN logger l ON l.id = g.logger_id ORDER "
                   "BY g.id") {}
    Statement find_logger, add_logger, find_series, series_masks, add_series, insert_record,
        set_position, get_position, select_series, add_sync, sync_log;
  };

  [[noreturn]] void Refuse(const std::string& what) const {
    throw ArchiveError(Cause::kInvalid, Message(Location(), what));
  }

  // Within a write transaction: the logger's row, added when it is new.
  std::int64_t LoggerId(std::string_view identity) {
    {
      Statement& find = statements_->find_logger;
      const ResetAtExit reset(find);
      find.Bind(1, identity);
      if (find.Step()) return find.Int(0);
    }
    Statement& add = statements_->add_logger;
    const ResetAtExit reset(add);
    add.Bind(1, identity);
    add.Step();
    return sqlite3_last_insert_rowid(db_.Handle());
  }

  std::optional<SeriesId> FindSeriesId(std::int64_t logger, const SeriesKey& key) {
    Statement& find = statements_->find_series;
    const ResetAtExit reset(find);
    find.Bind(1, logger)
        .Bind(2, std::int64_t{key.first_sector})
        .Bind(3, std::int64_t{key.first_time});
    if (!find.Step()) return std::nullopt;
    return find.Int(0);
  }

  std::optional<ChannelMasks> SeriesMasks(SeriesId series) {
    Statement& find = statements_->series_masks;
    const ResetAtExit reset(find);
    find.Bind(1, series);
    if (!find.Step()) return std::nullopt;
    return MasksOf(find.Blob(0));
  }

  std::vector<SeriesInfo> SelectSeries(std::optional<std::string_view> logger,
                                       std::optional<SeriesId> id) const override {
    Statement& query = statements_->select_series;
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
    }
    return found;
  }

  Connection db_;
  std::unique_ptr<Statements> statements_;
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
