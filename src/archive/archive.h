// The archive: every record ever collected from the data loggers, each kept
// once, with the series it belongs to, the position a readout of that series
// has reached, and a log of the syncs. One interface; the back end is chosen
// by the location given to OpenArchive (an SQLite file or a PostgreSQL
// database).
//
// Times are the logger's own: SecondsSince2000 counts as the logger sent
// them, standard time, no summer hour. Values are the raw 16-bit words of
// the records, in channel order (quantity 1 to 9, within a quantity in
// ascending bit order of its mask).
//
// A record's identity is its series and its place in it: the n-th record
// from the series' first, as the flash holds them (from 0). A logger whose
// clock was set back writes two records of one time; both are kept, and
// records are read back in the order the logger wrote them.
//
// An Archive is one connection: use it from one thread at a time. Several
// programs may open the same archive; a writer waits for another writer
// up to OpenOptions::busy_timeout, then fails with "archive is busy".
// Every failure is an ArchiveError naming the archive and the cause.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace archive {

// Masks of quantities 1 to 9 from a series' first sector header: bit b set
// means channel b + 1 of that quantity is recorded.
using ChannelMasks = std::array<std::uint8_t, 9>;

// Positive, given by the archive, stable for the life of the archive.
using SeriesId = std::int64_t;

// A series is the logger (its entry text from the bus search, e.g.
// "T12345FE", or "address-N"), the sector where it starts and the time of
// its first record.
struct SeriesKey {
  std::string logger;
  std::uint8_t first_sector = 0;
  std::uint32_t first_time = 0;
  bool operator==(const SeriesKey&) const = default;
};

struct SeriesInfo {
  SeriesId id = 0;
  SeriesKey key;
  ChannelMasks masks{};
  std::uint64_t records = 0;
  std::optional<std::uint32_t> last_time;      // none before the first record
  std::optional<std::int32_t> utc_offset_s{};  // of the logger's last visit that gave one
};

// A record to store: its time and one value word per recorded channel.
struct Record {
  std::uint32_t time = 0;
  std::vector<std::uint16_t> words;
  bool operator==(const Record&) const = default;
};

// A record read back; `words` is valid during the callback only.
struct RecordView {
  std::uint32_t time = 0;
  std::span<const std::uint16_t> words;
};

// Raw record times, both bounds inclusive; an absent bound is open.
struct TimeRange {
  std::optional<std::uint32_t> from;
  std::optional<std::uint32_t> to;
};

// Places of a series' records, both inclusive.
struct PlaceSpan {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  bool operator==(const PlaceSpan&) const = default;
};

// How far the records of a series are committed: the block where the last
// stored record begins (a readout from there meets that record whole), and
// what a resumed readout needs to check it when it reads that block again.
struct Position {
  std::uint8_t sector = 0;
  std::uint8_t block = 0;
  std::uint64_t records = 0;    // records of the series read up to this block
  std::uint32_t last_time = 0;  // time of the last of them
  bool operator==(const Position&) const = default;
};

// One series worked on by a sync (or a sync that failed before it found one).
struct SyncLogEntry {
  std::chrono::system_clock::time_point started;
  std::chrono::system_clock::time_point ended;
  std::string logger;
  std::optional<SeriesId> series;
  std::uint64_t records_new = 0;
  std::uint64_t blocks_read = 0;
  bool complete = false;
  std::string error;  // why it is not complete ("no answer", "bad block", ...)
  // When the visit of the logger that worked on this series began: the
  // entries of one visit share it. None: `started`.
  std::optional<std::chrono::system_clock::time_point> visit{};
  // The offset of the logger's standard time from UTC that the visit used.
  std::optional<std::int32_t> utc_offset_s{};
  // The logger's clock at the visit: logger time minus the time it should
  // show, in seconds (none: the clock gave no answer or was not read);
  // whether a set was tried, and the drift read back after it.
  std::optional<std::int64_t> clock_drift{};
  std::optional<bool> clock_set{};
  std::optional<std::int64_t> clock_drift_after{};
  bool operator==(const SyncLogEntry&) const = default;
};

// Where a probe measures, in metres below the surface: from `from` to `to`
// for a probe installed across a range, from == to for a single depth.
struct Depth {
  double from = 0;
  double to = 0;
  constexpr Depth() = default;
  // A single depth: as the station file writes one, a number.
  constexpr Depth(double at) : from(at), to(at) {}  // NOLINT(google-explicit-constructor)
  constexpr Depth(double top, double bottom) : from(top), to(bottom) {}
  bool operator==(const Depth&) const = default;
};

// A logger's channels as a station file describes them: the depths (m
// below the surface), sensor names, probe serial numbers and saturations
// of probe channels 1, 2, ..., channel k at k - 1; a channel without a
// depth keeps its place (none), one without a sensor name or serial too
// (empty), one without a saturation too (none).
struct LoggerChannels {
  std::string logger;  // its identity
  std::vector<std::optional<Depth>> depths;
  std::vector<std::string> sensors;
  std::vector<std::string> serials{};
  std::vector<std::optional<double>> saturation{};  // m³/m³
  // From when these hold (the installation's time, UTC); none: from when a
  // collect first saw them.
  std::optional<std::chrono::system_clock::time_point> since{};
  bool operator==(const LoggerChannels&) const = default;
};

// Who made a network's data, under which licence and how to cite it: the
// station file's [network] table, every key optional (empty: not given).
struct NetworkInfo {
  std::string name;  // the network's short name
  std::string title;
  std::string summary;
  std::vector<std::string> keywords;
  std::string license;  // an SPDX identifier
  std::string citation;
  std::string doi;
  std::string creator_name;
  std::string creator_email;
  std::string creator_url;
  std::string institution;
  std::string publisher_name;
  std::string publisher_email;
  std::string publisher_url;
  std::string project;
  std::string acknowledgement;
  bool operator==(const NetworkInfo&) const = default;
};

// The texts of a network by their keys in the station file, which the
// archive stores them under too; the keywords are a list of their own.
struct NetworkText {
  std::string_view key;
  std::string NetworkInfo::*field;
};
inline constexpr NetworkText kNetworkTexts[] = {
    {"name", &NetworkInfo::name},
    {"title", &NetworkInfo::title},
    {"summary", &NetworkInfo::summary},
    {"license", &NetworkInfo::license},
    {"citation", &NetworkInfo::citation},
    {"doi", &NetworkInfo::doi},
    {"creator_name", &NetworkInfo::creator_name},
    {"creator_email", &NetworkInfo::creator_email},
    {"creator_url", &NetworkInfo::creator_url},
    {"institution", &NetworkInfo::institution},
    {"publisher_name", &NetworkInfo::publisher_name},
    {"publisher_email", &NetworkInfo::publisher_email},
    {"publisher_url", &NetworkInfo::publisher_url},
    {"project", &NetworkInfo::project},
    {"acknowledgement", &NetworkInfo::acknowledgement},
};
inline constexpr std::string_view kNetworkKeywords = "keywords";

// A station as a collect's station file gives it.
struct StationInfo {
  std::string name;
  std::string port;
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<double> elevation;
  std::optional<std::int32_t> utc_offset_s;
  std::int64_t clock_max_drift = 0;
  std::vector<LoggerChannels> loggers;  // in the file's order
  std::string comment{};
  NetworkInfo network{};  // of the file the station was read from
  bool operator==(const StationInfo&) const = default;
};

// A station's keys from the time they were first seen.
struct StationVersion {
  std::chrono::system_clock::time_point seen;
  StationInfo station;
  bool operator==(const StationVersion&) const = default;
};

// What a logger's state at a glance is made of, from the sync log, the
// positions and the series (never from the records themselves).
struct LoggerSummary {
  std::string logger;
  std::optional<std::string> station;  // the name of the station a collect named it under
  std::optional<std::chrono::system_clock::time_point> last_visit;
  bool last_visit_complete = false;
  std::uint64_t failed_visits = 0;           // visits since the last complete one
  std::string error;                         // the last visit's first error
  std::optional<std::uint32_t> last_record;  // the time of its newest record (logger time)
  std::optional<std::int32_t> utc_offset_s;  // the offset of its last visit
  std::optional<std::int64_t> clock_drift;   // at its last visit (after a set, read back)
  std::uint64_t records = 0;
  std::uint64_t series = 0;
  bool operator==(const LoggerSummary&) const = default;
};

// An operator's flag: the records of a logger whose UTC times lie in
// [from_utc, to_utc] are marked bad on the channels named, or on every
// channel. Flags are never deleted: a removed one is kept with when and by
// whom it was removed, and is no longer in force.
using FlagId = std::int64_t;

struct NewFlag {
  std::string logger;
  std::vector<std::string> channels;  // heads as the measurement file's ("M1", "T2"); none: all
  std::int64_t from_utc = 0;          // seconds since 1970 (UTC), both inclusive
  std::int64_t to_utc = 0;
  std::string reason;
  std::chrono::system_clock::time_point made;
  bool operator==(const NewFlag&) const = default;
};

struct OperatorFlag : NewFlag {
  FlagId id = 0;   // given by the archive, stable for its life
  std::string by;  // who made it: the user (of the effective uid), on PostgreSQL the role
  bool operator==(const OperatorFlag&) const = default;
};

// Whose flags: of one logger, of the loggers a collect named under one
// station, or (neither) of every logger.
struct FlagSelection {
  std::optional<std::string> logger{};
  std::optional<std::string> station{};
};

class ArchiveError : public std::runtime_error {
 public:
  enum class Cause {
    kNotAnArchive,  // not a database, or one of another program
    kOtherVersion,  // an archive of another schema version
    kReadOnly,      // the file or its folder cannot be written
    kFull,          // the disk is full
    kBusy,          // another program kept it locked past the busy time-out
    kCannotOpen,    // missing or unreachable
    kDamaged,       // its file is damaged (cut short, overwritten): nothing more is written
    kUnsupported,   // a back end this build does not have
    kInvalid,       // a call the archive refuses (unknown series, bad record)
    kFailed,        // any other failure of the back end
  };
  ArchiveError(Cause cause, const std::string& message)
      : std::runtime_error(message), cause_(cause) {}
  Cause cause() const { return cause_; }

 private:
  Cause cause_;
};

class Archive {
 public:
  virtual ~Archive() = default;

  // The location as messages show it (a URI without its password).
  virtual const std::string& Location() const = 0;

  // Whether a writer has changed the archive's schema since this connection
  // opened it (upgraded an archive of an earlier version): the connection
  // still reads it as it was, and one opened now reads the new schema.
  virtual bool SchemaChanged() const = 0;

  // The series of the key, added with `masks` if the archive has none yet;
  // the masks of a series are those it was added with.
  virtual SeriesId AddSeries(const SeriesKey& key, const ChannelMasks& masks) = 0;

  // Stores the records of one block or group of blocks of a series and the
  // position they reach, in one transaction: after a crash at any instant
  // the archive holds either all of them and the position, or neither.
  // `records` are consecutive and end with the last one `reached` counts:
  // their places are reached.records - records.size() up to
  // reached.records - 1. A record already stored (same series and place)
  // is left as it is. Gives the number of records that were new.
  virtual std::uint64_t CommitBlocks(SeriesId series, std::span<const Record> records,
                                     const Position& reached) = 0;

  virtual std::optional<Position> GetPosition(SeriesId series) const = 0;

  // Every series, oldest first (by the time of its first record).
  virtual std::vector<SeriesInfo> ListSeries() const = 0;
  // The series of one logger, oldest first.
  virtual std::vector<SeriesInfo> FindSeries(std::string_view logger) const = 0;
  virtual std::optional<SeriesInfo> GetSeries(SeriesId series) const = 0;

  // The records of a series whose times lie within `range`, in the order
  // the logger wrote them, one call each, without holding them all at once.
  // The read goes on while `visit` runs: `visit` does not use the archive.
  // An exception of `visit` ends the read and passes through.
  virtual void ForEachRecord(SeriesId series, const TimeRange& range,
                             const std::function<void(const RecordView&)>& visit) const = 0;
  // Up to `count` records of a series from place `place` on, in place
  // order, one call each: a read a piece at a time, each piece going on
  // where the last one ended. Gives the place after the last record
  // visited (`place` when none was). `visit` as for ForEachRecord.
  virtual std::uint64_t ForEachRecordFrom(
      SeriesId series, std::uint64_t place, std::uint64_t count,
      const std::function<void(const RecordView&)>& visit) const = 0;
  // The first and the last place of the records of a series within
  // `range`; none when none lies in it. Between them may lie records of
  // other times (a clock set back).
  virtual std::optional<PlaceSpan> PlacesWithin(SeriesId series, const TimeRange& range) const = 0;
  // How many records of a series lie within `range`, counted by the
  // database without reading them.
  virtual std::uint64_t CountRecords(SeriesId series, const TimeRange& range) const = 0;
  // The record at `place` of a series; none where there is none.
  virtual std::optional<Record> RecordAt(SeriesId series, std::uint64_t place) const = 0;

  // Also keeps the visit's offset with the logger.
  virtual void LogSync(const SyncLogEntry& entry) = 0;
  // The log, oldest first.
  virtual std::vector<SyncLogEntry> SyncLog() const = 0;
  // The log of one logger, oldest first: read by the logger, not the whole log.
  virtual std::vector<SyncLogEntry> SyncLogOf(std::string_view logger) const = 0;
  // The entries of the logger's visits that began at or after `since`,
  // oldest first: the end of its log, read without the rest.
  virtual std::vector<SyncLogEntry> SyncLogSince(
      std::string_view logger, std::chrono::system_clock::time_point since) const = 0;

  // Keeps the station's keys as seen at `seen`: a new version when they
  // differ from the last one kept, else nothing. The loggers it syncs are
  // named under it with NameLogger.
  virtual void NoteStation(const StationInfo& station,
                           std::chrono::system_clock::time_point seen) = 0;
  virtual void NameLogger(std::string_view logger, std::string_view station) = 0;
  // The versions of a station, oldest first; none for a station never noted.
  virtual std::vector<StationVersion> StationHistory(std::string_view name) const = 0;

  // One summary per logger: named ones by station then logger, then the
  // others by logger.
  virtual std::vector<LoggerSummary> Summaries() const = 0;

  // Keeps an operator's flag, made by this connection's user; gives it as
  // kept. A flag without a logger or reason, or that ends before it begins,
  // is refused (kInvalid).
  virtual OperatorFlag AddFlag(const NewFlag& flag) = 0;
  // The flags in force of the selection, oldest first (by id). An archive
  // of before the flags, open for reading, has none. Exports take a
  // logger's flags with {.logger = L}.
  virtual std::vector<OperatorFlag> FlagsInForce(const FlagSelection& selection) const = 0;
  // Marks the flag removed at `when` by this connection's user; one that is
  // not in force (never made, or removed already) is refused (kInvalid).
  virtual void RemoveFlag(FlagId id, std::chrono::system_clock::time_point when) = 0;
};

enum class Access {
  // To store records: the archive and its folder are created when missing;
  // one that cannot be written is refused.
  kWrite,
  // To read: the archive must be there, and nothing is written to it.
  kRead,
};

struct OpenOptions {
  Access access = Access::kWrite;
  // How long a writer waits for another before "archive is busy".
  std::chrono::milliseconds busy_timeout{5000};
};

// Opens the archive at `location`: a file path (an SQLite database) or a
// postgresql:// URI. An existing database of another program or of another
// schema version is refused and left as it is.
std::unique_ptr<Archive> OpenArchive(std::string_view location, const OpenOptions& options = {});

}  // namespace archive
