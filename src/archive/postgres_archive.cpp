#include "archive/postgres_archive.h"

#include <algorithm>
#include <limits>

#include "archive/archive_location.h"
#include "archive/archive_messages.h"
#include "archive/logger_summary.h"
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
constexpr std::int64_t kSchemaVersion = 3;
// The version that placed the records and added the stations.
constexpr std::int64_t kPlacedVersion = 2;
// The version that added the station file's keys of the installations.
constexpr std::int64_t kInstallationsVersion = 3;
// Held while the schema is checked and created, so that two programs
// opening a new archive at once create it once ("DLAR").
constexpr std::int64_t kCreateLock = 0x444C4152;
constexpr std::int64_t kLastTime = 0xFFFFFFFF;

// A place or a count as the server's bigint holds them; beyond it, the most.
std::int64_t Stored(std::uint64_t value) {
  return static_cast<std::int64_t>(
      std::min<std::uint64_t>(value, std::numeric_limits<std::int64_t>::max()));
}

// Every table is named with its schema: the role's search_path plays no part.
// A new archive is made as version 1 and upgraded at once, in the same
// transaction, so both ways give the same tables.
constexpr const char* kSchema1 = R"sql(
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

// Version 1 to 2: the records of a series get their places in time order
// (which was the flash order, since a record of a time already stored was
// not kept), each position counts the records stored, every log entry of
// version 1 is a visit of its own; the stations' tables.
constexpr const char* kUpgradeFrom1 = R"sql(
CREATE TABLE datalogger.station (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  name text NOT NULL UNIQUE
);
ALTER TABLE datalogger.logger
  ADD COLUMN station_id bigint REFERENCES datalogger.station(id),
  ADD COLUMN utc_offset_s integer;
ALTER TABLE datalogger.record ADD COLUMN place bigint;
UPDATE datalogger.record r SET place = n.place
FROM (SELECT series_id, time, row_number() OVER (PARTITION BY series_id ORDER BY time) - 1 AS place
      FROM datalogger.record) n
WHERE r.series_id = n.series_id AND r.time = n.time;
ALTER TABLE datalogger.record
  ALTER COLUMN place SET NOT NULL,
  ADD CHECK (place >= 0),
  DROP CONSTRAINT record_pkey,
  ADD PRIMARY KEY (series_id, place);
CREATE INDEX record_by_time ON datalogger.record(series_id, time);
UPDATE datalogger.position p
SET records = (SELECT count(*) FROM datalogger.record r WHERE r.series_id = p.series_id);
ALTER TABLE datalogger.sync_log
  ADD COLUMN visit timestamptz,
  ADD COLUMN utc_offset_s integer,
  ADD COLUMN clock_drift bigint,
  ADD COLUMN clock_set boolean,
  ADD COLUMN clock_drift_after bigint;
UPDATE datalogger.sync_log SET visit = started;
ALTER TABLE datalogger.sync_log ALTER COLUMN visit SET NOT NULL;
CREATE INDEX sync_log_by_visit ON datalogger.sync_log(logger_id, visit);
CREATE TABLE datalogger.station_version (
  station_id bigint NOT NULL REFERENCES datalogger.station(id),
  seen timestamptz NOT NULL,
  port text NOT NULL,
  latitude double precision,
  longitude double precision,
  elevation double precision,
  utc_offset_s integer,
  clock_max_drift bigint NOT NULL,
  PRIMARY KEY (station_id, seen)
);
CREATE TABLE datalogger.station_logger (
  station_id bigint NOT NULL,
  seen timestamptz NOT NULL,
  n integer NOT NULL,
  logger text NOT NULL,
  PRIMARY KEY (station_id, seen, n),
  FOREIGN KEY (station_id, seen) REFERENCES datalogger.station_version(station_id, seen)
);
CREATE TABLE datalogger.logger_channel (
  station_id bigint NOT NULL,
  seen timestamptz NOT NULL,
  n integer NOT NULL,
  channel integer NOT NULL CHECK (channel >= 1),
  depth double precision,
  sensor text,
  PRIMARY KEY (station_id, seen, n, channel),
  FOREIGN KEY (station_id, seen, n) REFERENCES datalogger.station_logger(station_id, seen, n)
);
UPDATE datalogger.schema_version SET version = 2;
)sql";

// The operator's flags, kept when removed (with when and by whom).
constexpr const char* kOperatorFlagTables = R"sql(
CREATE TABLE datalogger.operator_flag (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  logger_id bigint NOT NULL REFERENCES datalogger.logger(id),
  channels text NOT NULL,
  from_utc bigint NOT NULL,
  to_utc bigint NOT NULL CHECK (to_utc >= from_utc),
  reason text NOT NULL CHECK (reason <> ''),
  made timestamptz NOT NULL,
  made_by text NOT NULL,
  removed timestamptz,
  removed_by text,
  CHECK ((removed IS NULL) = (removed_by IS NULL))
);
CREATE INDEX operator_flag_in_force ON datalogger.operator_flag(logger_id) WHERE removed IS NULL;
)sql";

// Version 2 to 3, the station file's keys of the installations: each
// version of a station keeps its comment and its network's texts, each
// logger's table the time of its installation, each channel its depth's
// range (a depth kept before is a range of that depth), its probe's serial
// number and saturation.
constexpr const char* kUpgradeStationKeysTo3 = R"sql(
ALTER TABLE datalogger.station_version ADD COLUMN comment text NOT NULL DEFAULT '';
CREATE TABLE datalogger.station_network (
  station_id bigint NOT NULL,
  seen timestamptz NOT NULL,
  key text NOT NULL,
  n integer NOT NULL CHECK (n >= 0),
  value text NOT NULL,
  PRIMARY KEY (station_id, seen, key, n),
  FOREIGN KEY (station_id, seen) REFERENCES datalogger.station_version(station_id, seen)
);
ALTER TABLE datalogger.station_logger ADD COLUMN since timestamptz;
ALTER TABLE datalogger.logger_channel
  ADD COLUMN depth_to double precision,
  ADD COLUMN serial text,
  ADD COLUMN saturation double precision;
UPDATE datalogger.logger_channel SET depth_to = depth;
)sql";

// Version 2 to 3: the installations' keys and the operator's flags' tables.
std::string UpgradeFrom2() {
  return std::string(kUpgradeStationKeysTo3) + kOperatorFlagTables +
         "UPDATE datalogger.schema_version SET version = 3;\n";
}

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

constexpr const char* kStationId = R"sql(
WITH found AS (SELECT id FROM datalogger.station WHERE name = $1::text),
     added AS (INSERT INTO datalogger.station(name) SELECT $1::text WHERE NOT EXISTS (SELECT FROM found)
               ON CONFLICT (name) DO NOTHING RETURNING id)
SELECT id FROM found UNION ALL SELECT id FROM added
)sql";

// The records in place order, so two writers storing the same records take
// their keys in the same order and never wait for each other in a circle.
constexpr const char* kInsertRecords = R"sql(
INSERT INTO datalogger.record(series_id, place, time, words)
SELECT $1::bigint, $4::bigint + r.n - 1, r.time, pg_catalog.decode(r.words, 'hex')
FROM unnest($2::bigint[], $3::text[]) WITH ORDINALITY AS r(time, words, n)
ORDER BY r.n
ON CONFLICT (series_id, place) DO NOTHING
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

// The flag made by this role, its id and the role.
constexpr const char* kAddFlag = R"sql(
INSERT INTO datalogger.operator_flag(logger_id, channels, from_utc, to_utc, reason, made, made_by)
VALUES ($1::bigint, $2::text, $3::bigint, $4::bigint, $5::text,
        timestamptz 'epoch' + $6::bigint * interval '1 millisecond', current_user)
RETURNING id, made_by
)sql";

constexpr const char* kRemoveFlag = R"sql(
UPDATE datalogger.operator_flag
SET removed = timestamptz 'epoch' + $2::bigint * interval '1 millisecond', removed_by = current_user
WHERE id = $1::bigint AND removed IS NULL
)sql";

constexpr const char* kRecordCount = R"sql(
SELECT count(*) FROM datalogger.record
WHERE series_id = $1::bigint AND time BETWEEN $2::bigint AND $3::bigint
)sql";

constexpr const char* kAddSync = R"sql(
INSERT INTO datalogger.sync_log(started, ended, logger_id, series_id, records_new, blocks_read, complete, error,
                                visit, utc_offset_s, clock_drift, clock_set, clock_drift_after)
VALUES (timestamptz 'epoch' + $1::bigint * interval '1 millisecond',
        timestamptz 'epoch' + $2::bigint * interval '1 millisecond',
        $3::bigint, $4::bigint, $5::bigint, $6::bigint, $7::boolean, $8::text,
        timestamptz 'epoch' + $9::bigint * interval '1 millisecond',
        $10::integer, $11::bigint, $12::boolean, $13::bigint)
)sql";

// Milliseconds since 1970 of a timestamptz column.
std::string Ms(std::string_view column) {
  return "round(extract(epoch FROM " + std::string(column) + ") * 1000)::bigint";
}

// $1 a logger's identity or NULL, $2 a station's name or NULL.
std::string FlagsInForceSql() {
  return "SELECT f.id, l.identity, f.channels, f.from_utc, f.to_utc, f.reason, " + Ms("f.made") +
         ", f.made_by FROM datalogger.operator_flag f"
         " JOIN datalogger.logger l ON l.id = f.logger_id"
         " LEFT JOIN datalogger.station st ON st.id = l.station_id"
         " WHERE f.removed IS NULL AND ($1::text IS NULL OR l.identity = $1::text)"
         " AND ($2::text IS NULL OR st.name = $2::text) ORDER BY f.id";
}

// An archive of version 1 is read as it is (a reader never upgrades it):
// the statements that read what version 2 added read version 1's tables
// in its place, or nothing.
struct Reads {
  std::string select_series;
  std::string record_order;  // the column of the records' order
  std::string places_within;
  std::string sync_log;
  std::string sync_log_of;     // of the logger $1
  std::string sync_log_since;  // of the logger $1, its visits from $2 (ms) on
  std::string summaries;
  std::string visits;
  // A station's versions ($1 its id) and a version's loggers and their
  // channels ($2 its seen, ms); of version 2 without what version 3 added.
  std::string station_versions;
  std::string station_loggers;
};

Reads ReadsOf(std::int64_t version) {
  const bool placed = version >= kPlacedVersion;
  Reads reads;
  // Series with their counts; $1 a logger's identity or NULL, $2 a series id or NULL.
  reads.select_series =
      std::string(
          "SELECT s.id, l.identity, s.first_sector, s.first_time, s.masks,"
          " (SELECT count(*) FROM datalogger.record r WHERE r.series_id = s.id),"
          " (SELECT max(r.time) FROM datalogger.record r WHERE r.series_id = s.id), ") +
      (placed ? "l.utc_offset_s" : "NULL") +
      " FROM datalogger.series s JOIN datalogger.logger l ON l.id = s.logger_id"
      " WHERE ($1::text IS NULL OR l.identity = $1::text) AND ($2::bigint IS NULL OR s.id = "
      "$2::bigint) ORDER BY s.first_time, s.id";
  // Of version 1, the places are the records' ranks in time, whose times
  // are unique.
  reads.record_order = placed ? "place" : "time";
  // The first and last place within the times $2 to $3 (last below first: none).
  reads.places_within =
      placed ? "SELECT min(place), max(place) FROM datalogger.record WHERE series_id = $1::bigint"
               " AND time BETWEEN $2::bigint AND $3::bigint"
             : "SELECT (SELECT count(*) FROM datalogger.record WHERE series_id = $1::bigint AND"
               " time < $2::bigint), (SELECT count(*) FROM datalogger.record WHERE series_id ="
               " $1::bigint AND time <= $3::bigint) - 1";
  const std::string sync_log =
      "SELECT " + Ms("g.started") + ", " + Ms("g.ended") +
      ", l.identity, g.series_id, g.records_new, g.blocks_read, g.complete, g.error, " +
      (placed ? Ms("g.visit") + ", g.utc_offset_s, g.clock_drift, g.clock_set, g.clock_drift_after"
              : std::string("NULL, NULL, NULL, NULL, NULL")) +
      " FROM datalogger.sync_log g JOIN datalogger.logger l ON l.id = g.logger_id";
  reads.sync_log = sync_log + " ORDER BY g.id";
  reads.sync_log_of = sync_log + " WHERE l.identity = $1::text ORDER BY g.id";
  reads.sync_log_since = sync_log + " WHERE l.identity = $1::text AND g." +
                         (placed ? "visit" : "started") +
                         " >= timestamptz 'epoch' + $2::bigint * interval '1 millisecond'"
                         " ORDER BY g.id";
  // Per logger its series and their positions: the records each position
  // counts, and the last record of the newest series.
  reads.summaries =
      std::string("SELECT l.id, l.identity, ") + (placed ? "st.name" : "NULL") +
      ", (SELECT count(*) FROM datalogger.series s WHERE s.logger_id = l.id),"
      " (SELECT coalesce(sum(p.records), 0) FROM datalogger.series s"
      "  JOIN datalogger.position p ON p.series_id = s.id WHERE s.logger_id = l.id),"
      " (SELECT p.last_time FROM datalogger.series s JOIN datalogger.position p"
      "  ON p.series_id = s.id WHERE s.logger_id = l.id"
      "  ORDER BY s.first_time DESC, s.id DESC LIMIT 1)"
      " FROM datalogger.logger l " +
      (placed ? "LEFT JOIN datalogger.station st ON st.id = l.station_id"
                " ORDER BY st.name IS NULL, st.name COLLATE \"C\", l.identity COLLATE \"C\""
              : "ORDER BY l.identity COLLATE \"C\"");
  const std::string visit = placed ? "visit" : "started";
  // Newest first, a few at a time: the fold stops at the last complete visit.
  reads.visits = "SELECT " + Ms(visit) + ", complete, error, " +
                 (placed ? "utc_offset_s, clock_drift, clock_drift_after" : "NULL, NULL, NULL") +
                 " FROM datalogger.sync_log WHERE logger_id = $1::bigint ORDER BY " + visit +
                 " DESC, id LIMIT $2::bigint OFFSET $3::bigint";
  const bool installed = version >= kInstallationsVersion;
  reads.station_versions =
      "SELECT " + Ms("seen") +
      ", port, latitude, longitude, elevation, utc_offset_s, clock_max_drift, " +
      (installed ? "comment" : "''") +
      " FROM datalogger.station_version WHERE station_id = $1::bigint"
      " ORDER BY seen";
  reads.station_loggers =
      "SELECT g.n, g.logger, c.channel, c.depth, c.sensor, " +
      (installed ? Ms("g.since") + ", c.depth_to, c.serial, c.saturation"
                 : std::string("NULL, NULL, NULL, NULL")) +
      " FROM datalogger.station_logger g"
      " LEFT JOIN datalogger.logger_channel c ON c.station_id = g.station_id"
      " AND c.seen = g.seen AND c.n = g.n WHERE g.station_id = $1::bigint"
      " AND g.seen = timestamptz 'epoch' + $2::bigint * interval '1 millisecond'"
      " ORDER BY g.n, c.channel";
  return reads;
}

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

// Refuses a database whose schema `datalogger` is not an archive of a
// version this program knows; gives the version, 0 when there is no
// archive yet.
std::int64_t CheckIdentity(const Identity& identity, const std::string& location) {
  if (identity.version) {
    if (*identity.version >= 1 && *identity.version <= kSchemaVersion) return *identity.version;
    throw ArchiveError(
        Cause::kOtherVersion,
        Message(location, "archive of schema version " + std::to_string(*identity.version) +
                              ", this program knows version " + std::to_string(kSchemaVersion) +
                              "; left as it is"));
  }
  if (!identity.schema || identity.objects == 0) return 0;
  throw ArchiveError(Cause::kNotAnArchive,
                     Message(location,
                             "not an archive: schema datalogger holds tables of another program; "
                             "left as it is"));
}

// Makes the database an archive of this schema, or refuses it untouched;
// gives the version it is read as. A writer creates a new archive and
// upgrades an old one, each in one transaction: a program killed meanwhile
// leaves the database as it was.
std::int64_t PrepareArchive(const Connection& db, Access access) {
  const std::int64_t version = CheckIdentity(ReadIdentity(db), db.Location());
  if (version == kSchemaVersion) return version;
  if (access == Access::kRead) {
    if (version != 0) return version;
    throw ArchiveError(
        Cause::kCannotOpen,
        Message(db.Location(), "cannot be opened: this database holds no archive yet"));
  }
  Transaction transaction(db);
  db.Exec("SELECT pg_catalog.pg_advisory_xact_lock($1::bigint)", {kCreateLock});
  const std::int64_t found = CheckIdentity(ReadIdentity(db), db.Location());
  if (found == 0) {
    db.Script(kSchema1);
    db.Exec("INSERT INTO datalogger.schema_version(application, version) VALUES ($1::text, 1)",
            {kApplication});
  }
  if (found < kPlacedVersion) db.Script(kUpgradeFrom1);
  if (found < kInstallationsVersion) db.Script(UpgradeFrom2().c_str());
  transaction.Commit();
  return kSchemaVersion;
}

// The array literals of a batch's times and words ("{1,2}", {"0a0b",""}),
// in the batch's order, which is the order of their places.
struct RecordArrays {
  std::string times = "{";
  std::string words = "{";
};

RecordArrays ArraysOf(std::span<const Record> records) {
  RecordArrays arrays;
  std::vector<std::uint8_t> bytes;
  for (const Record& record : records) {
    if (arrays.times.size() > 1) {
      arrays.times += ',';
      arrays.words += ',';
    }
    arrays.times += std::to_string(record.time);
    EncodeWords(record.words, bytes);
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
      : db_(uri, LocationForMessages(uri), options),
        reading_(options.access == Access::kRead),
        version_(PrepareArchive(db_, options.access)),
        reads_(ReadsOf(version_)) {}

  const std::string& Location() const override { return db_.Location(); }

  bool SchemaChanged() const override {
    const Result found = db_.Exec("SELECT version FROM datalogger.schema_version");
    return found.Rows() != 1 || found.Int(0, 0) != version_;
  }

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
    const auto first_place = static_cast<std::int64_t>(*FirstPlace(records.size(), reached));

    Transaction transaction(db_);
    const Result inserted =
        db_.Exec(kInsertRecords, {series, arrays.times, arrays.words, first_place});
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

  void ForEachRecord(SeriesId series, const TimeRange& range,
                     const std::function<void(const RecordView&)>& visit) const override {
    VisitRecords(series, 0, false,
                 " WHERE series_id = " + std::to_string(series) + " AND time BETWEEN " +
                     std::to_string(range.from.value_or(0)) + " AND " +
                     std::to_string(range.to.value_or(kLastTime)) + " ORDER BY " +
                     reads_.record_order,
                 visit);
  }

  std::uint64_t ForEachRecordFrom(
      SeriesId series, std::uint64_t place, std::uint64_t count,
      const std::function<void(const RecordView&)>& visit) const override {
    const std::string id = std::to_string(series);
    const std::string from = std::to_string(Stored(place));
    const std::string limit = std::to_string(Stored(count));
    const bool placed = version_ >= kPlacedVersion;
    return VisitRecords(
        series, place, placed,
        !placed ? " WHERE series_id = " + id + " ORDER BY time LIMIT " + limit + " OFFSET " + from
                : " WHERE series_id = " + id + " AND place >= " + from + " ORDER BY place LIMIT " +
                      limit,
        visit);
  }

  std::optional<PlaceSpan> PlacesWithin(SeriesId series, const TimeRange& range) const override {
    const Result found =
        db_.Exec(reads_.places_within.c_str(),
                 {series, std::int64_t{range.from.value_or(0)}, range.to.value_or(kLastTime)});
    if (found.IsNull(0, 0) || found.Int(0, 1) < found.Int(0, 0)) return std::nullopt;
    return PlaceSpan{static_cast<std::uint64_t>(found.Int(0, 0)),
                     static_cast<std::uint64_t>(found.Int(0, 1))};
  }

  std::uint64_t CountRecords(SeriesId series, const TimeRange& range) const override {
    const Result count = db_.Exec(
        kRecordCount, {series, std::int64_t{range.from.value_or(0)}, range.to.value_or(kLastTime)});
    return static_cast<std::uint64_t>(count.Int(0, 0));
  }

  std::optional<Record> RecordAt(SeriesId series, std::uint64_t place) const override {
    // Records have places from version 2 on.
    if (version_ < kPlacedVersion) return std::nullopt;
    const Result found = db_.Exec(
        "SELECT time, words FROM datalogger.record WHERE series_id = $1::bigint AND place = "
        "$2::bigint",
        {series, static_cast<std::int64_t>(place)});
    if (found.Rows() == 0) return std::nullopt;
    Record record{static_cast<std::uint32_t>(found.Int(0, 0)), {}};
    std::vector<std::uint8_t> bytes;
    if (!found.Bytes(0, 1, bytes) || !DecodeWords(bytes, record.words)) {
      throw ArchiveError(Cause::kCannotOpen,
                         Message(Location(), DamagedRecordText(series, record.time)));
    }
    return record;
  }

  void LogSync(const SyncLogEntry& entry) override {
    CheckWritable();
    if (const auto fault = SyncEntryFault(entry)) Refuse(*fault);
    const std::int64_t logger = LoggerId(entry.logger);
    const auto offset =
        entry.utc_offset_s ? std::optional<std::int64_t>(*entry.utc_offset_s) : std::nullopt;
    Transaction transaction(db_);
    db_.Exec(kAddSync,
             {Milliseconds(entry.started), Milliseconds(entry.ended), logger,
              postgres::OptionalParam(entry.series), static_cast<std::int64_t>(entry.records_new),
              static_cast<std::int64_t>(entry.blocks_read), entry.complete ? "true" : "false",
              entry.error, Milliseconds(entry.visit.value_or(entry.started)),
              postgres::OptionalParam(offset), postgres::OptionalParam(entry.clock_drift),
              postgres::OptionalParam(entry.clock_set),
              postgres::OptionalParam(entry.clock_drift_after)});
    if (offset) {
      db_.Exec("UPDATE datalogger.logger SET utc_offset_s = $1::integer WHERE id = $2::bigint",
               {*offset, logger});
    }
    transaction.Commit();
  }

  std::vector<SyncLogEntry> SyncLog() const override {
    return ReadLog(db_.Exec(reads_.sync_log.c_str()));
  }

  std::vector<SyncLogEntry> SyncLogOf(std::string_view logger) const override {
    return ReadLog(db_.Exec(reads_.sync_log_of.c_str(), {logger}));
  }

  std::vector<SyncLogEntry> SyncLogSince(
      std::string_view logger, std::chrono::system_clock::time_point since) const override {
    return ReadLog(db_.Exec(reads_.sync_log_since.c_str(), {logger, Milliseconds(since)}));
  }

  void NoteStation(const StationInfo& station,
                   std::chrono::system_clock::time_point seen) override {
    CheckWritable();
    const std::int64_t id = StationId(station.name);
    Transaction transaction(db_);
    // One collector at a time compares and adds a version of a station.
    db_.Exec("SELECT id FROM datalogger.station WHERE id = $1::bigint FOR UPDATE", {id});
    const std::vector<StationVersion> versions = Versions(id, station.name);
    if (!versions.empty() && versions.back().station == station) return;
    // Two versions of one instant: the later one keeps the next millisecond.
    std::int64_t seen_ms = Milliseconds(seen);
    if (!versions.empty()) seen_ms = std::max(seen_ms, Milliseconds(versions.back().seen) + 1);
    const auto offset =
        station.utc_offset_s ? std::optional<std::int64_t>(*station.utc_offset_s) : std::nullopt;
    db_.Exec(
        "INSERT INTO datalogger.station_version(station_id, seen, port, latitude, longitude,"
        " elevation, utc_offset_s, clock_max_drift, comment) VALUES ($1::bigint,"
        " timestamptz 'epoch' + $2::bigint * interval '1 millisecond', $3::text,"
        " $4::double precision, $5::double precision, $6::double precision, $7::integer,"
        " $8::bigint, $9::text)",
        {id, seen_ms, station.port, postgres::OptionalParam(station.latitude),
         postgres::OptionalParam(station.longitude), postgres::OptionalParam(station.elevation),
         postgres::OptionalParam(offset), station.clock_max_drift, station.comment});
    for (const NetworkRow& row : NetworkRows(station.network)) {
      db_.Exec(
          "INSERT INTO datalogger.station_network(station_id, seen, key, n, value) VALUES"
          " ($1::bigint, timestamptz 'epoch' + $2::bigint * interval '1 millisecond', $3::text,"
          " $4::integer, $5::text)",
          {id, seen_ms, row.key, row.n, row.value});
    }
    for (std::size_t n = 0; n < station.loggers.size(); ++n) {
      const LoggerChannels& logger = station.loggers[n];
      const std::optional<std::int64_t> since =
          logger.since ? std::optional(Milliseconds(*logger.since)) : std::nullopt;
      db_.Exec(
          "INSERT INTO datalogger.station_logger(station_id, seen, n, logger, since) VALUES"
          " ($1::bigint, timestamptz 'epoch' + $2::bigint * interval '1 millisecond', $3::integer,"
          " $4::text, timestamptz 'epoch' + $5::bigint * interval '1 millisecond')",
          {id, seen_ms, static_cast<std::int64_t>(n), logger.logger,
           postgres::OptionalParam(since)});
      for (const ChannelRow& row : ChannelRows(logger)) {
        db_.Exec(
            "INSERT INTO datalogger.logger_channel(station_id, seen, n, channel, depth, sensor,"
            " depth_to, serial, saturation) VALUES ($1::bigint,"
            " timestamptz 'epoch' + $2::bigint * interval '1 millisecond', $3::integer,"
            " $4::integer, $5::double precision, $6::text, $7::double precision, $8::text,"
            " $9::double precision)",
            {id, seen_ms, static_cast<std::int64_t>(n), row.channel,
             postgres::OptionalParam(row.depth), postgres::OptionalParam(row.sensor),
             postgres::OptionalParam(row.depth_to), postgres::OptionalParam(row.serial),
             postgres::OptionalParam(row.saturation)});
      }
    }
    transaction.Commit();
  }

  void NameLogger(std::string_view logger, std::string_view station) override {
    CheckWritable();
    if (logger.empty()) Refuse("a logger needs its identity");
    const std::int64_t logger_id = LoggerId(logger);
    const std::int64_t station_id = StationId(station);
    db_.Exec("UPDATE datalogger.logger SET station_id = $1::bigint WHERE id = $2::bigint",
             {station_id, logger_id});
  }

  std::vector<StationVersion> StationHistory(std::string_view name) const override {
    if (version_ < kPlacedVersion) return {};
    const Result found =
        db_.Exec("SELECT id FROM datalogger.station WHERE name = $1::text", {name});
    if (found.Rows() == 0) return {};
    return Versions(found.Int(0, 0), std::string(name));
  }

  std::vector<LoggerSummary> Summaries() const override {
    const Result rows = db_.Exec(reads_.summaries.c_str());
    std::vector<LoggerSummary> summaries;
    for (int row = 0; row < rows.Rows(); ++row) {
      LoggerSummary& summary = summaries.emplace_back();
      summary.logger = rows.Text(row, 1);
      if (!rows.IsNull(row, 2)) summary.station = std::string(rows.Text(row, 2));
      summary.series = static_cast<std::uint64_t>(rows.Int(row, 3));
      summary.records = static_cast<std::uint64_t>(rows.Int(row, 4));
      if (!rows.IsNull(row, 5)) summary.last_record = static_cast<std::uint32_t>(rows.Int(row, 5));
      FoldVisits(rows.Int(row, 0), summary);
    }
    return summaries;
  }

  OperatorFlag AddFlag(const NewFlag& flag) override {
    CheckWritable();
    if (const auto fault = FlagFault(flag)) Refuse(*fault);
    const std::int64_t logger = LoggerId(flag.logger);
    const Result added =
        db_.Exec(kAddFlag, {logger, FlagChannelsText(flag.channels), flag.from_utc, flag.to_utc,
                            flag.reason, Milliseconds(flag.made)});
    return {flag, added.Int(0, 0), std::string(added.Text(0, 1))};
  }

  std::vector<OperatorFlag> FlagsInForce(const FlagSelection& selection) const override {
    if (version_ < kSchemaVersion) return {};  // an archive of before the flags
    const Result rows =
        db_.Exec(FlagsInForceSql().c_str(), {postgres::OptionalParam(selection.logger),
                                             postgres::OptionalParam(selection.station)});
    std::vector<OperatorFlag> flags;
    for (int row = 0; row < rows.Rows(); ++row) {
      OperatorFlag& flag = flags.emplace_back();
      flag.id = rows.Int(row, 0);
      flag.logger = std::string(rows.Text(row, 1));
      flag.channels = FlagChannelsOf(rows.Text(row, 2));
      flag.from_utc = rows.Int(row, 3);
      flag.to_utc = rows.Int(row, 4);
      flag.reason = std::string(rows.Text(row, 5));
      flag.made = TimePoint(rows.Int(row, 6));
      flag.by = std::string(rows.Text(row, 7));
    }
    return flags;
  }

  void RemoveFlag(FlagId id, std::chrono::system_clock::time_point when) override {
    CheckWritable();
    if (db_.Exec(kRemoveFlag, {id, Milliseconds(when)}).Changed() == 0) Refuse(NoFlagText(id));
  }

 private:
  // The entries of `rows`, the columns of Reads::sync_log.
  static std::vector<SyncLogEntry> ReadLog(const Result& rows) {
    std::vector<SyncLogEntry> log;
    for (int row = 0; row < rows.Rows(); ++row) {
      SyncLogEntry& entry = log.emplace_back();
      entry.started = TimePoint(rows.Int(row, 0));
      entry.ended = TimePoint(rows.Int(row, 1));
      entry.logger = rows.Text(row, 2);
      entry.series = rows.OptionalInt(row, 3);
      entry.records_new = static_cast<std::uint64_t>(rows.Int(row, 4));
      entry.blocks_read = static_cast<std::uint64_t>(rows.Int(row, 5));
      entry.complete = rows.Text(row, 6) == "t";
      entry.error = rows.Text(row, 7);
      // A visit that began with its first series is logged as such.
      if (!rows.IsNull(row, 8) && rows.Int(row, 8) != rows.Int(row, 0))
        entry.visit = TimePoint(rows.Int(row, 8));
      if (!rows.IsNull(row, 9)) entry.utc_offset_s = static_cast<std::int32_t>(rows.Int(row, 9));
      entry.clock_drift = rows.OptionalInt(row, 10);
      if (!rows.IsNull(row, 11)) entry.clock_set = rows.Text(row, 11) == "t";
      entry.clock_drift_after = rows.OptionalInt(row, 12);
    }
    return log;
  }

  // The records that `where` (and its order and limit) selects, streamed in
  // one statement; with their places, or (not asked, or of version 1) with
  // places counted on from `place`. Gives the place after the last one
  // visited. The numbers of the query are the program's own, written as
  // numbers.
  std::uint64_t VisitRecords(SeriesId series, std::uint64_t place, bool with_places,
                             const std::string& where,
                             const std::function<void(const RecordView&)>& visit) const {
    std::vector<std::uint16_t> words;
    std::uint64_t next = place;
    const std::size_t columns = with_places ? 3 : 2;
    db_.CopyOut(std::string("SELECT time, words") + (with_places ? ", place" : "") +
                    " FROM datalogger.record" + where,
                [&](postgres::CopyRow row) {
                  if (row.size() != columns) {
                    throw ArchiveError(Cause::kFailed,
                                       Message(Location(), "the database server sent other rows"));
                  }
                  const auto time = static_cast<std::uint32_t>(row[0] ? postgres::BinaryInt(*row[0])
                                                                      : std::int64_t{0});
                  const std::span<const std::uint8_t> bytes =
                      row[1] ? std::span(reinterpret_cast<const std::uint8_t*>(row[1]->data()),
                                         row[1]->size())
                             : std::span<const std::uint8_t>();
                  if (!row[0] || !row[1] || !DecodeWords(bytes, words)) {
                    throw ArchiveError(Cause::kCannotOpen,
                                       Message(Location(), DamagedRecordText(series, time)));
                  }
                  next = with_places && row[2]
                             ? static_cast<std::uint64_t>(postgres::BinaryInt(*row[2])) + 1
                             : next + 1;
                  visit(RecordView{time, words});
                });
    return next;
  }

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

  std::int64_t StationId(std::string_view name) {
    return FindOrAdd("station", [&] { return db_.Exec(kStationId, {name}); });
  }

  std::vector<StationVersion> Versions(std::int64_t station, const std::string& name) const {
    const Result rows = db_.Exec(reads_.station_versions.c_str(), {station});
    const auto text = [](const Result& result, int row, int column) {
      return result.IsNull(row, column) ? std::nullopt
                                        : std::optional(std::string(result.Text(row, column)));
    };
    std::vector<StationVersion> versions;
    for (int row = 0; row < rows.Rows(); ++row) {
      StationVersion& version = versions.emplace_back();
      version.seen = TimePoint(rows.Int(row, 0));
      version.station.name = name;
      version.station.port = rows.Text(row, 1);
      version.station.latitude = rows.OptionalDouble(row, 2);
      version.station.longitude = rows.OptionalDouble(row, 3);
      version.station.elevation = rows.OptionalDouble(row, 4);
      if (!rows.IsNull(row, 5))
        version.station.utc_offset_s = static_cast<std::int32_t>(rows.Int(row, 5));
      version.station.clock_max_drift = rows.Int(row, 6);
      version.station.comment = rows.Text(row, 7);
      const Result loggers =
          db_.Exec(reads_.station_loggers.c_str(), {station, Milliseconds(version.seen)});
      std::int64_t n = -1;
      for (int l = 0; l < loggers.Rows(); ++l) {
        if (loggers.Int(l, 0) != n) {
          n = loggers.Int(l, 0);
          LoggerChannels& logger = version.station.loggers.emplace_back();
          logger.logger = loggers.Text(l, 1);
          if (!loggers.IsNull(l, 5)) logger.since = TimePoint(loggers.Int(l, 5));
        }
        if (loggers.IsNull(l, 2)) continue;
        AddChannelRow(
            version.station.loggers.back(),
            {loggers.Int(l, 2), loggers.OptionalDouble(l, 3), loggers.OptionalDouble(l, 6),
             text(loggers, l, 4), text(loggers, l, 7), loggers.OptionalDouble(l, 8)});
      }
      if (version_ < kInstallationsVersion) continue;
      const Result network = db_.Exec(
          "SELECT key, n, value FROM datalogger.station_network WHERE station_id = $1::bigint"
          " AND seen = timestamptz 'epoch' + $2::bigint * interval '1 millisecond'"
          " ORDER BY key COLLATE \"C\", n",
          {station, Milliseconds(version.seen)});
      for (int k = 0; k < network.Rows(); ++k)
        AddNetworkRow(version.station.network, {std::string(network.Text(k, 0)), network.Int(k, 1),
                                                std::string(network.Text(k, 2))});
    }
    return versions;
  }

  // A few visits at a time, newest first, until the fold has what it needs.
  void FoldVisits(std::int64_t logger, LoggerSummary& summary) const {
    constexpr std::int64_t kVisits = 16;
    VisitFold fold(summary);
    for (std::int64_t offset = 0;; offset += kVisits) {
      const Result rows = db_.Exec(reads_.visits.c_str(), {logger, kVisits, offset});
      for (int row = 0; row < rows.Rows(); ++row) {
        VisitRow visit{rows.Int(row, 0), rows.Text(row, 1) == "t", std::string(rows.Text(row, 2)),
                       std::nullopt,     rows.OptionalInt(row, 4), rows.OptionalInt(row, 5)};
        if (!rows.IsNull(row, 3)) visit.utc_offset_s = static_cast<std::int32_t>(rows.Int(row, 3));
        if (!fold.Take(visit)) return;
      }
      if (rows.Rows() < kVisits) break;
    }
    fold.End();
  }

  std::vector<SeriesInfo> SelectSeries(std::optional<std::string_view> logger,
                                       std::optional<SeriesId> id) const override {
    const Result rows = db_.Exec(reads_.select_series.c_str(),
                                 {logger ? postgres::Param(*logger) : postgres::Param(std::nullopt),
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
      if (!rows.IsNull(row, 7)) info.utc_offset_s = static_cast<std::int32_t>(rows.Int(row, 7));
    }
    return found;
  }

  Connection db_;
  bool reading_;
  std::int64_t version_;  // as it is read
  Reads reads_;
};

}  // namespace

std::unique_ptr<Archive> OpenPostgresArchive(std::string_view uri, const OpenOptions& options) {
  return std::make_unique<PostgresArchive>(uri, options);
}

}  // namespace archive
