#include "archive/postgres_archive.h"

#include <algorithm>

#include "archive/archive_location.h"
#include "archive/archive_messages.h"
#include "archive/postgres_connection.h"
#include "archive/record_words.h"
#include "archive/series_selection.h"
#include "archive/stored_values.h"

namespace archive {

namespace {

using Cause = ArchiveError::Cause;
using postgres::ByteaText;
using postgres::Connection;
using postgres::Result;
using postgres::Transaction;

constexpr const char* kApplication = "datalogger archive";
constexpr std::int64_t kSchemaVersion = 1;
// Held while the schema is checked and created, so that two programs
// opening a new archive at once create it once ("DLAR").
constexpr std::int64_t kCreateLock = 0x444C4152;
constexpr std::int64_t kLastTime = 0xFFFFFFFF;
constexpr std::int64_t kChunk = 1000;  // records fetched at a time

// Every table is named with its schema: the role's search_path plays no part.
constexpr const char* kSchema = R"sql(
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

// Whether the schema is there, how many tables and functions it holds, and
// the columns of its version table, if it has one.
constexpr const char* kReadSchema = R"sql(
SELECT n.oid IS NOT NULL,
       (SELECT count(*) FROM pg_catalog.pg_class c WHERE c.relnamespace = n.oid)
         + (SELECT count(*) FROM pg_catalog.pg_proc p WHERE p.pronamespace = n.oid),
       (SELECT string_agg(a.attname || ' ' || pg_catalog.format_type(a.atttypid, a.atttypmod), ', '
                          ORDER BY a.attnum)
        FROM pg_catalog.pg_attribute a
        WHERE a.attrelid = pg_catalog.to_regclass('datalogger.schema_version') AND a.attnum > 0
          AND NOT a.attisdropped)
FROM (SELECT 1) AS one LEFT JOIN pg_catalog.pg_namespace n ON n.nspname = 'datalogger'
)sql";
constexpr std::string_view kVersionColumns = "application text, version integer";

// Finds the row or adds it, in one statement; none when a writer that was
// adding the same row at the same instant committed it first (the next
// statement sees it).
constexpr const char* kLoggerId = R"sql(
WITH found AS (SELECT id FROM datalogger.logger WHERE identity = $1::text),
     added AS (INSERT INTO datalogger.logger(identity) SELECT $1::text WHERE NOT EXISTS (SELECT FROM found)
               ON CONFLICT (identity) DO NOTHING RETURNING id)
SELECT id FROM found UNION ALL SELECT id FROM added
)sql";
constexpr const char* kSeriesId = R"sql(
WITH found AS (SELECT id FROM datalogger.series
               WHERE logger_id = $1::bigint AND first_sector = $2::smallint AND first_time = $3::bigint),
     added AS (INSERT INTO datalogger.series(logger_id, first_sector, first_time, masks)
               SELECT $1::bigint, $2::smallint, $3::bigint, $4::bytea WHERE NOT EXISTS (SELECT FROM found)
               ON CONFLICT (logger_id, first_sector, first_time) DO NOTHING RETURNING id)
SELECT id FROM found UNION ALL SELECT id FROM added
)sql";

// The records in time order, so two writers storing the same records take
// their keys in the same order and never wait for each other in a circle.
constexpr const char* kInsertRecords = R"sql(
INSERT INTO datalogger.record(series_id, time, words)
SELECT $1::bigint, r.time, pg_catalog.decode(r.words, 'hex')
FROM unnest($2::bigint[], $3::text[]) WITH ORDINALITY AS r(time, words, n)
ORDER BY r.n
ON CONFLICT (series_id, time) DO NOTHING
)sql";

// Two writers of the same series may commit out of order: the position kept
// is the furthest, by records read, then by blocks from the first sector
// ($6), the sectors being a ring.
constexpr const char* kSetPosition = R"sql(
INSERT INTO datalogger.position AS p(series_id, sector, block, records, last_time)
VALUES ($1::bigint, $2::smallint, $3::smallint, $4::bigint, $5::bigint)
ON CONFLICT (series_id) DO UPDATE
SET sector = EXCLUDED.sector, block = EXCLUDED.block, records = EXCLUDED.records, last_time = EXCLUDED.last_time
WHERE (EXCLUDED.records, (EXCLUDED.sector - $6::smallint + 32) % 32 * 256 + EXCLUDED.block)
    > (p.records, (p.sector - $6::smallint + 32) % 32 * 256 + p.block)
)sql";

// Series with their counts; $1 a logger's identity or NULL, $2 a series id or NULL.
constexpr const char* kSelectSeries = R"sql(
SELECT s.id, l.identity, s.first_sector, s.first_time, s.masks,
       (SELECT count(*) FROM datalogger.record r WHERE r.series_id = s.id),
       (SELECT max(r.time) FROM datalogger.record r WHERE r.series_id = s.id)
FROM datalogger.series s JOIN datalogger.logger l ON l.id = s.logger_id
WHERE ($1::text IS NULL OR l.identity = $1::text) AND ($2::bigint IS NULL OR s.id = $2::bigint)
ORDER BY s.first_time, s.id
)sql";

constexpr const char* kRecordCount = R"sql(
SELECT count(*) FROM datalogger.record
WHERE series_id = $1::bigint AND time BETWEEN $2::bigint AND $3::bigint
)sql";

constexpr const char* kRecordChunk = R"sql(
SELECT time, words FROM datalogger.record
WHERE series_id = $1::bigint AND time BETWEEN $2::bigint AND $3::bigint
ORDER BY time LIMIT $4::bigint
)sql";

constexpr const char* kAddSync = R"sql(
INSERT INTO datalogger.sync_log(started, ended, logger_id, series_id, records_new, blocks_read, complete, error)
VALUES (timestamptz 'epoch' + $1::bigint * interval '1 millisecond',
        timestamptz 'epoch' + $2::bigint * interval '1 millisecond',
        $3::bigint, $4::bigint, $5::bigint, $6::bigint, $7::boolean, $8::text)
)sql";

constexpr const char* kSyncLog = R"sql(
SELECT round(extract(epoch FROM g.started) * 1000)::bigint, round(extract(epoch FROM g.ended) * 1000)::bigint,
       l.identity, g.series_id, g.records_new, g.blocks_read, g.complete, g.error
FROM datalogger.sync_log g JOIN datalogger.logger l ON l.id = g.logger_id
ORDER BY g.id
)sql";

struct Identity {
  bool schema = false;
  std::int64_t objects = 0;
  std::optional<std::int64_t> version;  // of an archive; none for another program's schema
};

Identity ReadIdentity(const Connection& db) {
  const Result schema = db.Exec(kReadSchema);
  Identity identity{schema.Text(0, 0) == "t", schema.Int(0, 1), std::nullopt};
  if (schema.IsNull(0, 2) || schema.Text(0, 2) != kVersionColumns) return identity;
  const Result rows = db.Exec("SELECT application, version FROM datalogger.schema_version");
  if (rows.Rows() == 1 && rows.Text(0, 0) == kApplication) identity.version = rows.Int(0, 1);
  return identity;
}

// Refuses a database whose schema `datalogger` is not an archive of this
// version; true when there is no archive yet.
bool CheckIdentity(const Identity& identity, const std::string& location) {
  if (identity.version) {
    if (*identity.version == kSchemaVersion) return false;
    throw ArchiveError(
        Cause::kOtherVersion,
        Message(location, "archive of schema version " + std::to_string(*identity.version) +
                              ", this program knows version " + std::to_string(kSchemaVersion) +
                              "; left as it is"));
  }
  if (!identity.schema || identity.objects == 0) return true;
  throw ArchiveError(Cause::kNotAnArchive,
                     Message(location,
                             "not an archive: schema datalogger holds tables of another program; "
                             "left as it is"));
}

// Makes the database an archive of this schema, or refuses it untouched.
void PrepareArchive(const Connection& db, Access access) {
  if (!CheckIdentity(ReadIdentity(db), db.Location())) return;
  if (access == Access::kRead) {
    throw ArchiveError(
        Cause::kCannotOpen,
        Message(db.Location(), "cannot be opened: this database holds no archive yet"));
  }
  Transaction transaction(db);
  db.Exec("SELECT pg_catalog.pg_advisory_xact_lock($1::bigint)", {kCreateLock});
  if (CheckIdentity(ReadIdentity(db), db.Location())) {
    db.Script(kSchema);
    db.Exec(
        "INSERT INTO datalogger.schema_version(application, version) VALUES ($1::text, "
        "$2::integer)",
        {kApplication, kSchemaVersion});
  }
  transaction.Commit();
}

// The array literals of a batch's times and words ("{1,2}", {"0a0b",""}), in
// time order; of records of the same time the first.
struct RecordArrays {
  std::string times = "{";
  std::string words = "{";
};

RecordArrays ArraysOf(std::span<const Record> records) {
  std::vector<const Record*> ordered;
  ordered.reserve(records.size());
  for (const Record& record : records) ordered.push_back(&record);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Record* a, const Record* b) { return a->time < b->time; });
  RecordArrays arrays;
  std::vector<std::uint8_t> bytes;
  for (const Record* record : ordered) {
    if (arrays.times.size() > 1) {
      arrays.times += ',';
      arrays.words += ',';
    }
    arrays.times += std::to_string(record->time);
    EncodeWords(record->words, bytes);
    arrays.words += '"';
    arrays.words += ByteaText(bytes).substr(2);
    arrays.words += '"';
  }
  arrays.times += '}';
  arrays.words += '}';
  return arrays;
}

class PostgresArchive final : public SelectingArchive {
 public:
  PostgresArchive(std::string_view uri, const OpenOptions& options)
      : db_(uri, LocationForMessages(uri), options), reading_(options.access == Access::kRead) {
    PrepareArchive(db_, options.access);
  }

  const std::string& Location() const override { return db_.Location(); }

  SeriesId AddSeries(const SeriesKey& key, const ChannelMasks& masks) override {
    CheckWritable();
    if (const auto fault = SeriesKeyFault(key)) Refuse(*fault);
    const std::int64_t logger = LoggerId(key.logger);
    const std::string masks_text = ByteaText(masks);
    return FindOrAdd("series", [&] {
      return db_.Exec(kSeriesId, {logger, std::int64_t{key.first_sector},
                                  std::int64_t{key.first_time}, masks_text});
    });
  }

  std::uint64_t CommitBlocks(SeriesId series, std::span<const Record> records,
                             const Position& reached) override {
    CheckWritable();
    const Result found = db_.Exec(
        "SELECT masks, first_sector FROM datalogger.series WHERE id = $1::bigint", {series});
    if (found.Rows() == 0) Refuse("no series " + std::to_string(series));
    std::vector<std::uint8_t> stored;
    found.Bytes(0, 0, stored);
    if (const auto fault = BatchFault(series, ChannelCount(MasksOf(stored)), records, reached))
      Refuse(*fault);
    const RecordArrays arrays = ArraysOf(records);

    Transaction transaction(db_);
    const Result inserted = db_.Exec(kInsertRecords, {series, arrays.times, arrays.words});
    db_.Exec(kSetPosition, {series, std::int64_t{reached.sector}, std::int64_t{reached.block},
                            static_cast<std::int64_t>(reached.records),
                            std::int64_t{reached.last_time}, found.Int(0, 1)});
    transaction.Commit();
    return inserted.Changed();
  }

  std::optional<Position> GetPosition(SeriesId series) const override {
    const Result found = db_.Exec(
        "SELECT sector, block, records, last_time FROM datalogger.position WHERE series_id = "
        "$1::bigint",
        {series});
    if (found.Rows() == 0) return std::nullopt;
    return Position{
        static_cast<std::uint8_t>(found.Int(0, 0)), static_cast<std::uint8_t>(found.Int(0, 1)),
        static_cast<std::uint64_t>(found.Int(0, 2)), static_cast<std::uint32_t>(found.Int(0, 3))};
  }

  // In chunks, each from the time after the last one's: no transaction stays
  // open while `visit` runs, so it may use the archive meanwhile.
  void ForEachRecord(SeriesId series, const TimeRange& range,
                     const std::function<void(const RecordView&)>& visit) const override {
    std::int64_t from = range.from.value_or(0);
    const std::int64_t to = range.to.value_or(kLastTime);
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint16_t> words;
    for (;;) {
      const Result chunk = db_.Exec(kRecordChunk, {series, from, to, kChunk});
      for (int row = 0; row < chunk.Rows(); ++row) {
        const auto time = static_cast<std::uint32_t>(chunk.Int(row, 0));
        if (!chunk.Bytes(row, 1, bytes) || !DecodeWords(bytes, words)) {
          throw ArchiveError(Cause::kCannotOpen,
                             Message(Location(), DamagedRecordText(series, time)));
        }
        visit(RecordView{time, words});
      }
      if (chunk.Rows() < kChunk) return;
      from = chunk.Int(chunk.Rows() - 1, 0) + 1;
    }
  }

  std::uint64_t CountRecords(SeriesId series, const TimeRange& range) const override {
    const Result count = db_.Exec(
        kRecordCount, {series, std::int64_t{range.from.value_or(0)}, range.to.value_or(kLastTime)});
    return static_cast<std::uint64_t>(count.Int(0, 0));
  }

  void LogSync(const SyncLogEntry& entry) override {
    CheckWritable();
    if (const auto fault = SyncEntryFault(entry)) Refuse(*fault);
    const std::int64_t logger = LoggerId(entry.logger);
    db_.Exec(
        kAddSync,
        {Milliseconds(entry.started), Milliseconds(entry.ended), logger,
         entry.series ? postgres::Param(*entry.series) : postgres::Param(std::nullopt),
         static_cast<std::int64_t>(entry.records_new), static_cast<std::int64_t>(entry.blocks_read),
         entry.complete ? "true" : "false", entry.error});
  }

  std::vector<SyncLogEntry> SyncLog() const override {
    const Result rows = db_.Exec(kSyncLog);
    std::vector<SyncLogEntry> log;
    for (int row = 0; row < rows.Rows(); ++row) {
      SyncLogEntry& entry = log.emplace_back();
      entry.started = TimePoint(rows.Int(row, 0));
      entry.ended = TimePoint(rows.Int(row, 1));
      entry.logger = rows.Text(row, 2);
      if (!rows.IsNull(row, 3)) entry.series = rows.Int(row, 3);
      entry.records_new = static_cast<std::uint64_t>(rows.Int(row, 4));
      entry.blocks_read = static_cast<std::uint64_t>(rows.Int(row, 5));
      entry.complete = rows.Text(row, 6) == "t";
      entry.error = rows.Text(row, 7);
    }
    return log;
  }

 private:
  [[noreturn]] void Refuse(const std::string& what) const {
    throw ArchiveError(Cause::kInvalid, Message(Location(), what));
  }

  // The server refuses a reader's writes too (its transactions are
  // read-only); this says so in the archive's words.
  void CheckWritable() const {
    if (reading_)
      throw ArchiveError(Cause::kReadOnly,
                         Message(Location(), "read-only: the archive is open for reading"));
  }

  // The id of a row found or added by `attempt`, asked once more when a
  // writer adding the same row won the race.
  template <class Attempt>
  std::int64_t FindOrAdd(const char* what, Attempt attempt) {
    for (int tries = 0; tries < 2; ++tries) {
      const Result row = attempt();
      if (row.Rows() > 0) return row.Int(0, 0);
    }
    throw ArchiveError(Cause::kFailed,
                       Message(Location(), std::string("the ") + what + " could not be added"));
  }

  std::int64_t LoggerId(std::string_view identity) {
    return FindOrAdd("logger", [&] { return db_.Exec(kLoggerId, {identity}); });
  }

  std::vector<SeriesInfo> SelectSeries(std::optional<std::string_view> logger,
                                       std::optional<SeriesId> id) const override {
    const Result rows =
        db_.Exec(kSelectSeries, {logger ? postgres::Param(*logger) : postgres::Param(std::nullopt),
                                 id ? postgres::Param(*id) : postgres::Param(std::nullopt)});
    std::vector<SeriesInfo> found;
    std::vector<std::uint8_t> masks;
    for (int row = 0; row < rows.Rows(); ++row) {
      SeriesInfo& info = found.emplace_back();
      info.id = rows.Int(row, 0);
      info.key = {std::string(rows.Text(row, 1)), static_cast<std::uint8_t>(rows.Int(row, 2)),
                  static_cast<std::uint32_t>(rows.Int(row, 3))};
      rows.Bytes(row, 4, masks);
      info.masks = MasksOf(masks);
      info.records = static_cast<std::uint64_t>(rows.Int(row, 5));
      if (!rows.IsNull(row, 6)) info.last_time = static_cast<std::uint32_t>(rows.Int(row, 6));
    }
    return found;
  }

  Connection db_;
  bool reading_;
};

}  // namespace

std::unique_ptr<Archive> OpenPostgresArchive(std::string_view uri, const OpenOptions& options) {
  return std::make_unique<PostgresArchive>(uri, options);
}

}  // namespace archive
