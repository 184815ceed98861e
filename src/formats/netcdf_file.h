// Loggers' records as a netCDF-4 file by the CF conventions (1.8), time
// series of a station ("featureType = timeSeries"): the dimension `time`
// (UTC, seconds since 1970), the station's `station_name`, `lat`, `lon` and
// `alt` where known, and per channel a float variable (NaN where the logger
// wrote an error code, or where the record's series does not record the
// channel) with its `<channel>_flag` (a bit field of the quality flags,
// record_flags.h; 0 good) and `<channel>_error_code`, and `<channel>_depth`
// where the depth is known.
//
// One logger gives scalar station variables and variables along `time`.
// Several loggers that share their times are stacked along a dimension
// `station`, one instance a logger, the channels the union of theirs and
// their variables (station, time). `station_name` (or
// `station_name(station)`) is each instance's id, InstanceId.
//
// A channel's depth is an auxiliary coordinate: a scalar (one per instance
// when stacked) while the versions of the station file its records took
// give it one depth, else `<channel>_depth(time)` (or (station, time)),
// each record's depth. Where a version gives a probe across a range of
// depths, the depth is the middle of the range, and `<channel>_depth_bounds`
// (its `bounds`) holds each range's from and to along a dimension `bounds`
// of 2. `lat`, `lon` and `alt` are those of the newest
// version the records took.
//
// The global attributes follow ACDD-1.3 as well: the network's keys
// (title, summary, keywords, license, references, creator_*, institution,
// publisher_*, project, acknowledgement) and the station's comment, each
// where given, and at Close what the records give: the time and space they
// cover. Every variable says its coverage_content_type.
//
// Records are written in blocks as they come; the station's position and
// the channels' depths and sensors at Close, from the versions the records
// took. The file is whole only after Close.
//
// A file of means (period_means.h) has, in place of the records, one cell
// along `time` per period: `time` its middle with `time_bnds` (its start
// and end, CF bounds), each channel its mean (`cell_methods = "time:
// mean"`, NaN where no value counted) with `<channel>_n`, the count of the
// values the mean takes; it has no flags, error codes nor places. Its
// depths are those of the versions of the periods' first records.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/file_room.h"
#include "formats/period_means.h"
#include "formats/record_flags.h"
#include "formats/record_stream.h"

namespace formats {

struct NetcdfAttributes {
  std::string title;
  std::string source;                     // the program and its version
  std::string history;                    // when and how the file was made
  std::optional<std::int64_t> created{};  // UTC seconds: `date_created`
};

// The variable's name for a channel's head: the head itself ("M1",
// "AUX_T1"), "channel_" before one that does not begin with a letter
// ("channel_6C1").
std::string NetcdfName(const std::string& head);

// The `timeseries_id` of the instance of metadata.loggers[logger], unique
// among the files of an export: the station's name and the logger's
// ("Karolinenfeld T12345FE"), or the logger's alone where it stands for a
// station of its own.
std::string InstanceId(const ExportMetadata& metadata, std::size_t logger);

// Whether a stream's loggers give the same UTC times, checked record by
// record: loggers of the same times come out of the merge in step, a
// record of each at every time; any other order means times of their own.
class TimesInStep {
 public:
  explicit TimesInStep(std::size_t loggers) : counts_(loggers, 0) {}
  // False from the first record out of step on: a record, or a period's
  // means at its start.
  bool Take(std::size_t logger, std::int64_t utc);
  // After the last record: whether every logger gave it.
  bool Complete() const { return given_ == 0; }

 private:
  std::vector<std::uint64_t> counts_;  // records of each logger
  std::uint64_t at_ = 0;               // the record every logger gives next
  std::int64_t time_ = 0;              // its time
  std::size_t given_ = 0;              // loggers that gave the record `at_`
};

// Whether the loggers of `records` (there are `loggers` of them) give the
// same UTC times, record by record; it reads the stream to its end, or to
// the first record that differs.
bool ShareTimes(RecordStream& records, std::size_t loggers);

// A station's records while its loggers give them in step; the first
// record out of step (or a last time not every logger gave) throws
// NotInStep, so that a stacked file written from it is dropped.
struct NotInStep {};
class InStepStream final : public RecordStream {
 public:
  InStepStream(RecordStream& records, std::size_t loggers) : records_(records), check_(loggers) {}
  const StreamRecord* Next() override;

 private:
  RecordStream& records_;
  TimesInStep check_;
};

// A logger's times as a file whose clock was set back lays them out: its
// records split into runs of increasing times, each an instance of the file
// along `station`, on one `time` axis, every time a record of any run gave,
// in order.
struct TimeAxis {
  std::vector<std::int64_t> times;  // sorted, each once
  std::size_t runs = 1;
};

// Each logger's axis (by its index in the metadata), read to the stream's end.
std::vector<TimeAxis> TimeAxes(RecordStream& records, std::size_t loggers);

// Thrown by a file without an axis at the first record whose time does not
// follow its logger's previous record: its records are to be read again
// with their TimeAxes.
struct ClockSetBack {};

// The netCDF library keeps its open files in lists of its own and takes no
// lock: one thread at a time may hold files of it open (the web page's
// downloads run on several). Held from before the first file is made until
// the last is closed.
[[nodiscard]] std::unique_lock<std::mutex> LockNetcdfLibrary();

class NetcdfFile {
 public:
  // The file of `loggers` (indexes into metadata.loggers), which share
  // their times when there are several; each block of records first asks
  // `room` for its bytes. `axis`: of a logger's file (one logger) whose
  // clock was set back, its runs and times. `mean`: a file of the means
  // of that period, which takes AddMean in place of Add. `flags`: of the
  // records (none: no value flagged), outliving the file.
  NetcdfFile(const std::filesystem::path& path, const ExportMetadata& metadata,
             std::vector<std::size_t> loggers, const NetcdfAttributes& attributes,
             FileRoom room = {}, const TimeAxis* axis = nullptr,
             std::optional<MeanPeriod> mean = std::nullopt, const ExportFlags* flags = nullptr);
  ~NetcdfFile();
  NetcdfFile(const NetcdfFile&) = delete;
  NetcdfFile& operator=(const NetcdfFile&) = delete;

  // Takes a record of one of its loggers; throws ClockSetBack, without an
  // axis, for one whose time does not follow its logger's previous one.
  void Add(const StreamRecord& record);
  // Takes a period of one of its loggers, after that logger's earlier ones.
  void AddMean(const PeriodMean& mean);
  // The rest written, the file closed; false with Error() when anything
  // failed, since the creation included.
  bool Close();
  const std::string& Error() const { return error_; }

 private:
  struct Variables;
  struct Instance;
  struct Run;
  // Where records of an instance go in a variable along `time`.
  struct Slab {
    std::vector<std::size_t> start, count;
  };

  // The file's header, in steps: what the records need before they come.
  void Define(const NetcdfAttributes& attributes);
  void DefineGlobals(const NetcdfAttributes& attributes);
  void DefineNetwork();
  void DefineDimensions();
  void DefineTime();
  void DefineBounds();
  int DefineStationName();
  void DefineChannel(const ChannelMetadata& channel);
  void MakeInstances();
  int DefineSeries(const std::string& name, int type, std::size_t size,
                   const std::vector<int>& dims);
  int DefineOfStation(const std::string& name, int type, const char* standard_name,
                      const char* units);
  std::vector<int> StationDims() const;
  std::vector<int> SeriesDims() const;
  Slab SlabOf(const Instance& instance, std::size_t first, std::size_t count) const;

  Instance& InstanceOf(const StreamRecord& record);
  std::size_t AlongTime(const Instance& instance, const StreamRecord& record) const;
  void NoteVersion(Instance& instance, std::size_t at, std::size_t version);
  void WriteBlock(Instance& instance);

  // At Close: what the versions the records took give.
  void WritePlaces();
  void DefinePosition();
  void DefineCoverage();
  void DefinePlace(std::size_t channel);
  // A depth along time and the bounds of its range.
  struct DepthVariables {
    int depth = -1;
    int bounds = -1;  // none where no version gives a range
  };
  void WriteDepthSeries(const DepthVariables& vars, std::size_t channel);
  int BoundsDim();
  int DefineVariable(const std::string& name, int type, const std::vector<int>& dims);
  const LoggerVersion& NewestVersion(const Instance& instance) const;

  void Text(int var, const char* name, const std::string& value);
  bool Check(int status);

  const ExportMetadata& metadata_;
  int ncid_ = -1;
  FileRoom room_;
  std::string error_;
  std::vector<std::size_t> loggers_;
  const TimeAxis* axis_;
  std::optional<MeanPeriod> mean_;
  const ExportFlags* flags_;
  std::optional<std::int64_t> created_;
  std::unique_ptr<Variables> variables_;
  // The values of the variables defined at Close.
  std::vector<std::pair<int, std::vector<double>>> doubles_;
  std::vector<std::pair<int, std::vector<float>>> floats_;
  std::vector<std::pair<DepthVariables, std::size_t>> depth_series_;  // along time, its channel
  int bounds_dim_ = -1;
};

}  // namespace formats
