#include "formats/netcdf_file.h"

#include <H5Epublic.h>
#include <H5public.h>
#include <netcdf.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/network_metadata.h"
#include "logger/utc_time.h"
#include "port/write_error.h"

namespace formats {
namespace {

// Records of a block: one write per variable, and the chunk of the file's
// storage along `time`.
constexpr std::size_t kBlock = 16384;
constexpr signed char kNoFlag = -1;
// Of the flag variable, the bits of quality::kFlags; where there is no
// value at all, its fill.
constexpr unsigned short kNoFlags = 0xFFFF;
static_assert(quality::kFlags.size() <= 16);
constexpr int kNoCount = -1;  // a count where the instance lacks the channel

struct QuantityNames {
  std::string long_name;
  const char* standard_name;  // "" where CF has none
  std::string units;          // "" where none is known
};

// CF's unit of the measurement file's: its own where UDUNITS reads it.
std::string CfUnits(const std::string& unit) {
  return unit == "\u00B0C" ? "degree_Celsius" : unit;
}

// A quantity without a unit gives the logger's raw value: its long name
// says so, as CF asks of a quantity whose unit is not known.
QuantityNames NamesOf(const ChannelMetadata& channel, logger::DisplayMode mode) {
  const std::string units = CfUnits(channel.unit);
  const auto raw = [](const char* quantity) {
    return QuantityNames{std::string(quantity) + ", the logger's raw value (no unit known)", "", ""};
  };
  switch (channel.quantity) {
    case 1:
      // Permittivity is relative: truly dimensionless.
      return mode == logger::DisplayMode::moisture
                 ? QuantityNames{"volumetric soil moisture",
                                 "volume_fraction_of_condensed_water_in_soil", units}
                 : QuantityNames{"relative dielectric permittivity of the soil", "", "1"};
    case 2: return {"soil temperature", "soil_temperature", units};
    case 3: return raw("conductivity");
    case 4: return {"auxiliary temperature", "", units};
    case 5: return raw("auxiliary pressure");
    default: return raw("channel of unknown quantity");
  }
}

// A channel of the file, from the loggers' channels of the same quantity
// and number.
struct FileChannel {
  const ChannelMetadata* first;  // of the first logger that has it
  // Per instance: its place among its logger's channels; none where lacking.
  std::vector<std::optional<std::size_t>> of;
};

std::vector<FileChannel> FileChannels(const ExportMetadata& metadata,
                                      const std::vector<std::size_t>& loggers) {
  std::vector<FileChannel> channels;
  for (std::size_t i = 0; i < loggers.size(); ++i) {
    const std::vector<ChannelMetadata>& own = metadata.loggers[loggers[i]].channels;
    for (std::size_t c = 0; c < own.size(); ++c) {
      auto at = std::find_if(channels.begin(), channels.end(), [&](const FileChannel& file) {
        return file.first->quantity == own[c].quantity && file.first->number == own[c].number;
      });
      if (at == channels.end())
        at = channels.insert(channels.end(),
                             {&own[c], std::vector<std::optional<std::size_t>>(loggers.size())});
      at->of[i] = c;
    }
  }
  std::sort(channels.begin(), channels.end(), [](const FileChannel& a, const FileChannel& b) {
    return a.first->quantity != b.first->quantity ? a.first->quantity < b.first->quantity
                                                  : a.first->number < b.first->number;
  });
  return channels;
}

// A version's depth as the file keeps it: the middle of its range and the
// range's bounds, NaN where none is known.
struct DepthCells {
  float middle = std::nanf("");
  float from = std::nanf("");
  float to = std::nanf("");
};

DepthCells DepthOf(const std::optional<archive::Depth>& depth) {
  if (!depth) return {};
  return {static_cast<float>(*CheckedDepth(depth)), static_cast<float>(depth->from),
          static_cast<float>(depth->to)};
}

bool SameCell(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool SameDepth(const DepthCells& a, const DepthCells& b) {
  return SameCell(a.from, b.from) && SameCell(a.to, b.to);
}

// The system's reason behind netCDF's "HDF error": HDF5's file driver puts
// the errno of a failed write into its message ("file write failed: ...,
// errno = 28, ..."), on the stack of the call that failed; 0 where none.
herr_t NoteSystemError(unsigned /*n*/, const H5E_error2_t* error, void* found) {
  const std::string_view text = error->desc != nullptr ? error->desc : "";
  const std::string_view key = "errno = ";
  const std::size_t at = text.find(key);
  if (at == std::string_view::npos) return 0;
  const char* digits = text.data() + at + key.size();
  int number = 0;
  if (std::from_chars(digits, text.data() + text.size(), number).ec != std::errc()) return 0;
  *static_cast<int*>(found) = number;
  return 1;  // the innermost reason is enough
}

int SystemErrorOfHdf5() {
  int found = 0;
  H5Ewalk2(H5E_DEFAULT, H5E_WALK_DOWNWARD, NoteSystemError, &found);
  return found;
}

// What a failed call of the library tells the operator: a system error as
// every file write tells it ("disk full"), else the library's words.
// `last_errno` is errno right after the call: where HDF5 cleared its stack
// before it returned, a full disk or a size limit is still there.
std::string NetcdfErrorText(int status, int last_errno) {
  // netCDF gives a failed system call as its positive errno.
  int system_errno = status > 0 ? status : status == NC_EHDFERR ? SystemErrorOfHdf5() : 0;
  if (system_errno == 0 && status == NC_EHDFERR && (last_errno == ENOSPC || last_errno == EFBIG))
    system_errno = last_errno;
  return system_errno != 0 ? port::WriteErrorText(system_errno) : nc_strerror(status);
}

// The shortest text that reads back as the same double.
std::string NumberText(double value) {
  char text[32];
  return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

}  // namespace

std::string InstanceId(const ExportMetadata& metadata, std::size_t logger) {
  const std::string& name = metadata.loggers[logger].logger;
  // A logger without a station stands for one under its own name.
  return name == metadata.station.name ? name : metadata.station.name + " " + name;
}

// The records of an instance that took one version of the station file.
struct NetcdfFile::Run {
  std::size_t first = 0;  // the run's first record along `time`
  std::size_t version = 0;
};

// One logger's row of the file: its block not yet written.
struct NetcdfFile::Instance {
  std::size_t index = 0;            // along `station`
  std::size_t member = 0;           // its logger among the file's
  std::size_t run = 0;              // with an axis: which run of its logger's records
  std::size_t logger = 0;           // in the metadata
  std::vector<std::size_t> column;  // per channel of its logger: the file's channel
  std::size_t start = 0;            // the block's first cell along `time`
  std::optional<std::int64_t> last_utc;
  std::vector<Run> runs;  // every record's version, a run of them at a time
  // The block: per cell along `time`, from `start` on (cells between the
  // records of a run, of the other runs' times, empty).
  std::vector<double> times;
  std::vector<std::int64_t> places;
  std::vector<std::vector<float>> values;  // per file channel
  std::vector<std::vector<unsigned short>> flags;
  std::vector<std::vector<signed char>> codes;
  std::vector<double> bounds;            // of means: each cell's start and end
  std::vector<std::vector<int>> counts;  // of means: per file channel

  std::size_t Records() const { return start + times.size(); }
  // The records of run `r`: from its first to the next one's.
  std::size_t RunEnd(std::size_t r) const {
    return r + 1 < runs.size() ? runs[r + 1].first : Records();
  }
};

struct NetcdfFile::Variables {
  bool stacked = false;  // instances along `station`
  int station_dim = -1;
  int time_dim = -1;
  int bounds_dim = -1;  // of means
  int time = -1;
  int bounds = -1;
  int place = -1;
  std::size_t run = 0;                   // with an axis: the instance of the records now
  RecordFlags checks{nullptr, 0};        // of records: each value's flags
  std::optional<std::int64_t> latest;    // the latest time of the records so far
  std::optional<std::int64_t> earliest;  // and the earliest
  // The steps from each record to the next of its instance, by how often.
  std::map<std::int64_t, std::uint64_t> steps;
  std::vector<FileChannel> channels;
  std::vector<int> value, flag, code;    // per file channel; of means, `count` in place of
  std::vector<int> count;                // flag and code
  std::vector<Instance> instances;       // per logger of the file
  std::vector<std::size_t> instance_of;  // by the logger's index in the metadata
  std::string coordinates;               // of every channel, before its depth
};

std::string NetcdfName(const std::string& head) {
  if (!head.empty() && std::isalpha(static_cast<unsigned char>(head[0]))) return head;
  return "channel_" + head;
}

bool TimesInStep::Take(std::size_t logger, std::int64_t utc) {
  if (counts_[logger] != at_) return false;
  if (given_ == 0) time_ = utc;
  if (utc != time_) return false;
  ++counts_[logger];
  if (++given_ == counts_.size()) {
    given_ = 0;
    ++at_;
  }
  return true;
}

bool ShareTimes(RecordStream& records, std::size_t loggers) {
  TimesInStep check(loggers);
  while (const StreamRecord* record = records.Next())
    if (!check.Take(record->logger, record->utc)) return false;
  return check.Complete();
}

std::vector<TimeAxis> TimeAxes(RecordStream& records, std::size_t loggers) {
  std::vector<TimeAxis> axes(loggers);
  std::vector<std::optional<std::int64_t>> last(loggers);
  while (const StreamRecord* record = records.Next()) {
    TimeAxis& axis = axes[record->logger];
    if (last[record->logger] && record->utc <= *last[record->logger]) ++axis.runs;
    last[record->logger] = record->utc;
    axis.times.push_back(record->utc);
  }
  for (TimeAxis& axis : axes) {
    std::sort(axis.times.begin(), axis.times.end());
    axis.times.erase(std::unique(axis.times.begin(), axis.times.end()), axis.times.end());
  }
  return axes;
}

const StreamRecord* InStepStream::Next() {
  const StreamRecord* record = records_.Next();
  if (record == nullptr ? !check_.Complete() : !check_.Take(record->logger, record->utc))
    throw NotInStep{};
  return record;
}

std::unique_lock<std::mutex> LockNetcdfLibrary() {
  static std::mutex library;
  return std::unique_lock(library);
}

NetcdfFile::NetcdfFile(const std::filesystem::path& path, const ExportMetadata& metadata,
                       std::vector<std::size_t> loggers, const NetcdfAttributes& attributes,
                       FileRoom room, const TimeAxis* axis, std::optional<MeanPeriod> mean,
                       const ExportFlags* flags)
    : metadata_(metadata),
      room_(std::move(room)),
      loggers_(std::move(loggers)),
      axis_(axis),
      mean_(mean),
      flags_(flags),
      variables_(std::make_unique<Variables>()) {
  // A file whose close failed (a full disk) stays half open in HDF5, whose
  // clean-up at the program's exit then crashes on it; without that
  // clean-up the system closes the file at exit. Only the first call, before
  // HDF5 starts, counts.
  H5dont_atexit();
  // The failure reaches the operator as one message of ours, not as HDF5's
  // trace of its calls.
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  if (!Check(nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4, &ncid_))) {
    ncid_ = -1;
    return;
  }
  created_ = attributes.created;
  Define(attributes);
}

NetcdfFile::~NetcdfFile() {
  if (ncid_ >= 0) nc_close(ncid_);
}

bool NetcdfFile::Check(int status) {
  if (status != NC_NOERR && error_.empty()) error_ = NetcdfErrorText(status, errno);
  return status == NC_NOERR;
}

void NetcdfFile::Text(int var, const char* name, const std::string& value) {
  Check(nc_put_att_text(ncid_, var, name, value.size(), value.c_str()));
}

void NetcdfFile::Define(const NetcdfAttributes& attributes) {
  Variables& v = *variables_;
  v.channels = FileChannels(metadata_, loggers_);
  v.checks = RecordFlags(flags_, metadata_.loggers.size());
  MakeInstances();
  v.stacked = v.instances.size() > 1;
  DefineGlobals(attributes);
  DefineDimensions();
  DefineTime();
  const int station = DefineStationName();
  for (const FileChannel& channel : v.channels) DefineChannel(*channel.first);
  Check(nc_enddef(ncid_));

  // Each instance's id; a logger's runs after its first say which they are.
  std::vector<std::string> ids;
  for (const Instance& instance : v.instances)
    ids.push_back(InstanceId(metadata_, instance.logger) +
                  (instance.run == 0 ? "" : " #" + std::to_string(instance.run + 1)));
  std::vector<const char*> id_texts;
  for (const std::string& id : ids) id_texts.push_back(id.c_str());
  Check(nc_put_var_string(ncid_, station, id_texts.data()));
  if (axis_ != nullptr && !axis_->times.empty()) {
    const std::vector<double> times(axis_->times.begin(), axis_->times.end());
    const std::size_t first = 0;
    const std::size_t count = times.size();
    Check(nc_put_vara_double(ncid_, v.time, &first, &count, times.data()));
  }
}

void NetcdfFile::DefineGlobals(const NetcdfAttributes& attributes) {
  Text(NC_GLOBAL, "Conventions", "CF-1.8, ACDD-1.3");
  Text(NC_GLOBAL, "featureType", "timeSeries");
  Text(NC_GLOBAL, "cdm_data_type", "Station");
  Text(NC_GLOBAL, "title", attributes.title);
  // The station's file holds all of its loggers; any other, one logger.
  const bool of_station = metadata_.of_station && loggers_.size() == metadata_.loggers.size();
  Text(NC_GLOBAL, "id",
       DatasetId(metadata_, of_station ? nullptr : &metadata_.loggers[loggers_.front()]));
  Text(NC_GLOBAL, "source", attributes.source);
  Text(NC_GLOBAL, "history", attributes.history);
  if (created_) Text(NC_GLOBAL, "date_created", logger::UtcText(*created_));
  Text(NC_GLOBAL, "standard_name_vocabulary", "CF Standard Name Table");
  DefineNetwork();
  std::string logger_names;
  for (const std::size_t l : loggers_)
    logger_names += (logger_names.empty() ? "" : " ") + metadata_.loggers[l].logger;
  Text(NC_GLOBAL, "logger", logger_names);
}

// The network's keys and the station's comment, those given only.
void NetcdfFile::DefineNetwork() {
  const archive::NetworkInfo& network = metadata_.station.network;
  std::string keywords;  // ACDD: separated by commas
  for (const std::string& keyword : network.keywords)
    keywords += (keywords.empty() ? "" : ", ") + keyword;
  const std::pair<const char*, std::string> texts[] = {
      {"summary", network.summary},
      {"keywords", keywords},
      {"license", network.license},
      {"references", References(network)},
      {"creator_name", network.creator_name},
      {"creator_email", network.creator_email},
      {"creator_url", network.creator_url},
      {"institution", network.institution},
      {"publisher_name", network.publisher_name},
      {"publisher_email", network.publisher_email},
      {"publisher_url", network.publisher_url},
      {"project", network.project.empty() ? network.name : network.project},
      {"acknowledgement", network.acknowledgement},
      {"comment", metadata_.station.comment},
  };
  for (const auto& [name, value] : texts)
    if (!value.empty()) Text(NC_GLOBAL, name, value);
}

void NetcdfFile::DefineDimensions() {
  Variables& v = *variables_;
  // The instance dimension first, where there is one.
  if (v.stacked) Check(nc_def_dim(ncid_, "station", v.instances.size(), &v.station_dim));
  Check(nc_def_dim(ncid_, "time", NC_UNLIMITED, &v.time_dim));
  if (mean_) Check(nc_def_dim(ncid_, "nv", 2, &v.bounds_dim));
}

std::vector<int> NetcdfFile::StationDims() const {
  if (!variables_->stacked) return {};
  return {variables_->station_dim};
}

std::vector<int> NetcdfFile::SeriesDims() const {
  std::vector<int> dims = StationDims();
  dims.push_back(variables_->time_dim);
  return dims;
}

// A variable along `time` (and `station`), stored in chunks of a block of
// one instance. Each block fills its chunks whole and is never read back,
// so a cache of one chunk does: the library's default cache per variable
// would hold megabytes of each.
int NetcdfFile::DefineSeries(const std::string& name, int type, std::size_t size,
                             const std::vector<int>& dims) {
  int var = -1;
  // A block along `time`, whole along the bounds of a range.
  std::vector<std::size_t> chunk;
  for (const int dim : dims)
    chunk.push_back(dim == variables_->time_dim ? kBlock : dim == bounds_dim_ ? 2 : 1);
  Check(nc_def_var(ncid_, name.c_str(), type, static_cast<int>(dims.size()), dims.data(), &var));
  Check(nc_def_var_chunking(ncid_, var, NC_CHUNKED, chunk.data()));
  Check(nc_set_var_chunk_cache(ncid_, var, kBlock * size, 1, 1.0f));
  return var;
}

// A variable of the station: one value, or one per instance.
int NetcdfFile::DefineOfStation(const std::string& name, int type, const char* standard_name,
                                const char* units) {
  const int var = DefineVariable(name, type, StationDims());
  if (standard_name[0] != '\0') Text(var, "standard_name", standard_name);
  if (units[0] != '\0') Text(var, "units", units);
  return var;
}

void NetcdfFile::DefineTime() {
  Variables& v = *variables_;
  v.time = DefineSeries("time", NC_DOUBLE, sizeof(double), {v.time_dim});
  Text(v.time, "standard_name", "time");
  Text(v.time, "long_name", mean_ ? "middle of the period, UTC" : "time of the record, UTC");
  Text(v.time, "units", "seconds since 1970-01-01 00:00:00 UTC");
  Text(v.time, "calendar", "standard");
  Text(v.time, "axis", "T");
  Text(v.time, "coverage_content_type", "coordinate");
  if (mean_) return DefineBounds();
  const long long none = -1;
  v.place = DefineSeries("place", NC_INT64, sizeof(long long), SeriesDims());
  Check(nc_put_att_longlong(ncid_, v.place, "_FillValue", NC_INT64, 1, &none));
  Text(v.place, "long_name", "the record's place in its series, as the logger wrote them");
  Text(v.place, "coverage_content_type", "auxiliaryInformation");
}

// The periods' starts and ends, CF's bounds of `time`: a period's start
// belongs to it, its end to the next.
void NetcdfFile::DefineBounds() {
  Variables& v = *variables_;
  Text(v.time, "bounds", "time_bnds");
  const int dims[] = {v.time_dim, v.bounds_dim};
  const std::size_t chunk[] = {kBlock, 2};
  Check(nc_def_var(ncid_, "time_bnds", NC_DOUBLE, 2, dims, &v.bounds));
  Text(v.bounds, "coverage_content_type", "coordinate");
  Check(nc_def_var_chunking(ncid_, v.bounds, NC_CHUNKED, chunk));
  Check(nc_set_var_chunk_cache(ncid_, v.bounds, kBlock * 2 * sizeof(double), 1, 1.0f));
}

int NetcdfFile::DefineStationName() {
  const int station = DefineOfStation("station_name", NC_STRING, "", "");
  Text(station, "cf_role", "timeseries_id");
  const bool own_station = InstanceId(metadata_, loggers_.front()) == metadata_.station.name;
  Text(station, "long_name", own_station ? "station" : "station and logger");
  Text(station, "coverage_content_type", "referenceInformation");
  return station;
}

// The channel's values, its flags and its error codes; its place (depth,
// sensor) comes at Close, from the versions its records took.
void NetcdfFile::DefineChannel(const ChannelMetadata& channel) {
  Variables& v = *variables_;
  const std::string name = NetcdfName(channel.head);
  const QuantityNames names = NamesOf(channel, metadata_.mode);
  const std::vector<int> dims = SeriesDims();
  const float fill = std::nanf("");
  const signed char no_flag = kNoFlag;

  const int value = v.value.emplace_back(DefineSeries(name, NC_FLOAT, sizeof(float), dims));
  Check(nc_put_att_float(ncid_, value, "_FillValue", NC_FLOAT, 1, &fill));
  Text(value, "long_name", (mean_ ? "mean " : "") + names.long_name + ", channel " + channel.head);
  if (names.standard_name[0] != '\0') Text(value, "standard_name", names.standard_name);
  if (!names.units.empty()) Text(value, "units", names.units);
  Text(value, "coverage_content_type", "physicalMeasurement");
  if (mean_) {
    Text(value, "cell_methods", "time: mean");
    Text(value, "ancillary_variables", name + "_n");
    const int count = v.count.emplace_back(DefineSeries(name + "_n", NC_INT, sizeof(int), dims));
    Check(nc_put_att_int(ncid_, count, "_FillValue", NC_INT, 1, &kNoCount));
    Text(count, "long_name",
         "count of the values of " + channel.head +
             " the mean takes: those without an error code or a quality flag");
    Text(count, "standard_name", "number_of_observations");
    Text(count, "units", "1");
    Text(count, "coverage_content_type", "auxiliaryInformation");
    return;
  }
  Text(value, "ancillary_variables", name + "_flag " + name + "_error_code");

  const int flag =
      v.flag.emplace_back(DefineSeries(name + "_flag", NC_USHORT, sizeof(unsigned short), dims));
  Check(nc_put_att_ushort(ncid_, flag, "_FillValue", NC_USHORT, 1, &kNoFlags));
  Text(flag, "long_name", "quality flags of " + channel.head + ", a bit per check, 0 good");
  if (names.standard_name[0] != '\0')
    Text(flag, "standard_name", std::string(names.standard_name) + " status_flag");
  std::vector<unsigned short> masks;
  std::string checks;
  for (const quality::FlagRow& row : quality::kFlags) {
    masks.push_back(static_cast<unsigned short>(quality::BitOf(row.flag)));
    checks += (checks.empty() ? "" : " ") + std::string(row.name);
  }
  Check(nc_put_att_ushort(ncid_, flag, "flag_masks", NC_USHORT, masks.size(), masks.data()));
  Text(flag, "flag_meanings", checks);
  Text(flag, "coverage_content_type", "qualityInformation");

  const int code = v.code.emplace_back(DefineSeries(name + "_error_code", NC_BYTE, 1, dims));
  Check(nc_put_att_schar(ncid_, code, "_FillValue", NC_BYTE, 1, &no_flag));
  Text(code, "long_name", "error code the logger wrote for " + channel.head);
  Text(code, "coverage_content_type", "qualityInformation");
  const std::vector<std::string> codes = ErrorCodes(channel.quantity, metadata_.mode);
  std::vector<signed char> numbers;
  std::string meanings;
  for (std::size_t n = 0; n < codes.size(); ++n) {
    numbers.push_back(static_cast<signed char>(n));
    meanings += (n == 0 ? "" : " ") + codes[n];
  }
  if (!numbers.empty()) {
    Check(nc_put_att_schar(ncid_, code, "flag_values", NC_BYTE, numbers.size(), numbers.data()));
    Text(code, "flag_meanings", meanings);
  }
}

void NetcdfFile::MakeInstances() {
  Variables& v = *variables_;
  v.instance_of.assign(metadata_.loggers.size(), 0);
  // A logger's file with an axis has an instance per run of its records.
  const std::size_t runs = axis_ != nullptr ? axis_->runs : 1;
  for (std::size_t i = 0; i < loggers_.size() * runs; ++i) {
    const std::size_t member = i / runs;
    if (i % runs == 0) v.instance_of[loggers_[member]] = i;
    Instance& instance = v.instances.emplace_back();
    instance.index = i;
    instance.member = member;
    instance.run = i % runs;
    instance.logger = loggers_[member];
    instance.column.resize(metadata_.loggers[instance.logger].channels.size());
    for (std::size_t c = 0; c < v.channels.size(); ++c)
      if (v.channels[c].of[member]) instance.column[*v.channels[c].of[member]] = c;
    instance.values.resize(v.channels.size());
    instance.flags.resize(v.channels.size());
    instance.codes.resize(v.channels.size());
    instance.counts.resize(v.channels.size());
  }
}

// The record's instance: its logger's; with an axis, the run it belongs
// to, a new one where its time does not follow the previous record's.
NetcdfFile::Instance& NetcdfFile::InstanceOf(const StreamRecord& record) {
  Variables& v = *variables_;
  Instance* instance = &v.instances[v.instance_of[record.logger] + v.run];
  if (!instance->last_utc || record.utc > *instance->last_utc) return *instance;
  if (axis_ == nullptr) throw ClockSetBack{};
  ++v.run;
  return v.instances[v.instance_of[record.logger] + v.run];
}

// Where the record goes along `time`: with an axis, its time's place on
// it; else after the instance's records.
std::size_t NetcdfFile::AlongTime(const Instance& instance, const StreamRecord& record) const {
  if (axis_ == nullptr) return instance.Records();
  return static_cast<std::size_t>(
      std::lower_bound(axis_->times.begin(), axis_->times.end(), record.utc) -
      axis_->times.begin());
}

void NetcdfFile::Add(const StreamRecord& record) {
  if (!error_.empty()) return;
  Variables& v = *variables_;
  Instance& instance = InstanceOf(record);
  const std::size_t at = AlongTime(instance, record);
  // A block spans the cells of its run's records and those between them.
  if (!instance.times.empty() && at >= instance.start + kBlock) WriteBlock(instance);
  if (instance.times.empty()) instance.start = at;
  const std::span<const quality::Flags> flags = v.checks.Take(record);
  if (!v.latest || record.utc > *v.latest) v.latest = record.utc;
  if (!v.earliest || record.utc < *v.earliest) v.earliest = record.utc;
  if (instance.last_utc && record.utc > *instance.last_utc)
    ++v.steps[record.utc - *instance.last_utc];
  instance.last_utc = record.utc;
  NoteVersion(instance, at, record.version);
  // Every cell gets its values: those of the logger's channels from the
  // record, the others and the cells of other runs' times none.
  while (instance.Records() <= at) {
    instance.times.push_back(std::nan(""));
    instance.places.push_back(-1);
    for (std::size_t c = 0; c < instance.values.size(); ++c) {
      instance.values[c].push_back(std::nanf(""));
      instance.flags[c].push_back(kNoFlags);
      instance.codes[c].push_back(kNoFlag);
    }
  }
  instance.times.back() = static_cast<double>(record.utc);
  instance.places.back() = static_cast<std::int64_t>(record.place);
  for (std::size_t i = 0; i < record.cells.size(); ++i) {
    const Cell& cell = record.cells[i];
    const std::size_t c = instance.column[i];
    if (cell.kind == CellKind::absent) continue;
    instance.flags[c].back() = static_cast<unsigned short>(flags[i]);
    if (cell.kind == CellKind::error)
      instance.codes[c].back() = static_cast<signed char>(cell.code);
    else
      instance.values[c].back() = cell.value;
  }
  if (instance.times.size() == kBlock) WriteBlock(instance);
}

void NetcdfFile::NoteVersion(Instance& instance, std::size_t at, std::size_t version) {
  if (instance.runs.empty() || instance.runs.back().version != version)
    instance.runs.push_back({at, version});
}

void NetcdfFile::AddMean(const PeriodMean& mean) {
  if (!error_.empty()) return;
  Variables& v = *variables_;
  Instance& instance = v.instances[v.instance_of[mean.logger]];
  NoteVersion(instance, instance.Records(), mean.version);
  // The coverage is that of the periods, whole.
  if (!v.earliest || mean.start < *v.earliest) v.earliest = mean.start;
  if (!v.latest || mean.end > *v.latest) v.latest = mean.end;
  ++v.steps[mean.end - mean.start];
  instance.times.push_back(static_cast<double>(mean.start + mean.end) / 2);
  instance.bounds.push_back(static_cast<double>(mean.start));
  instance.bounds.push_back(static_cast<double>(mean.end));
  for (std::size_t c = 0; c < instance.values.size(); ++c) {
    instance.values[c].push_back(std::nanf(""));
    instance.counts[c].push_back(kNoCount);
  }
  for (std::size_t i = 0; i < mean.means.size(); ++i) {
    const std::size_t c = instance.column[i];
    instance.values[c].back() = static_cast<float>(mean.means[i]);
    instance.counts[c].back() = static_cast<int>(mean.counts[i]);
  }
  if (instance.times.size() == kBlock) WriteBlock(instance);
}

void NetcdfFile::WriteBlock(Instance& instance) {
  Variables& v = *variables_;
  const std::size_t count = instance.times.size();
  if (count == 0 || !error_.empty()) return;
  // The block's values as the file stores them: a time, and a value, flag
  // and code per channel (the header and places are small beside them).
  const std::size_t bytes =
      count * (sizeof(double) + sizeof(std::int64_t) + v.value.size() * (sizeof(float) + 2));
  if (room_ && !room_(bytes)) {
    error_ = kNoRoom;
    return;
  }
  // The loggers share their times: the first one writes them; an axis was
  // written whole.
  if (instance.index == 0 && axis_ == nullptr)
    Check(nc_put_vara_double(ncid_, v.time, &instance.start, &count, instance.times.data()));
  if (instance.index == 0 && mean_) {
    const std::size_t start[] = {instance.start, 0};
    const std::size_t counts[] = {count, 2};
    Check(nc_put_vara_double(ncid_, v.bounds, start, counts, instance.bounds.data()));
  }
  const Slab slab = SlabOf(instance, instance.start, count);
  static_assert(sizeof(long long) == sizeof(std::int64_t));
  if (!mean_)
    Check(nc_put_vara_longlong(ncid_, v.place, slab.start.data(), slab.count.data(),
                               reinterpret_cast<const long long*>(instance.places.data())));
  for (std::size_t c = 0; c < v.value.size(); ++c) {
    Check(nc_put_vara_float(ncid_, v.value[c], slab.start.data(), slab.count.data(),
                            instance.values[c].data()));
    if (mean_) {
      Check(nc_put_vara_int(ncid_, v.count[c], slab.start.data(), slab.count.data(),
                            instance.counts[c].data()));
    } else {
      Check(nc_put_vara_ushort(ncid_, v.flag[c], slab.start.data(), slab.count.data(),
                               instance.flags[c].data()));
      Check(nc_put_vara_schar(ncid_, v.code[c], slab.start.data(), slab.count.data(),
                              instance.codes[c].data()));
    }
    instance.values[c].clear();
    instance.flags[c].clear();
    instance.codes[c].clear();
    instance.counts[c].clear();
  }
  instance.times.clear();
  instance.places.clear();
  instance.bounds.clear();
  instance.start += count;
}

NetcdfFile::Slab NetcdfFile::SlabOf(const Instance& instance, std::size_t first,
                                    std::size_t count) const {
  if (!variables_->stacked) return {{first}, {count}};
  return {{instance.index, first}, {1, count}};
}

// The newest version an instance's records took: the station's position.
const LoggerVersion& NetcdfFile::NewestVersion(const Instance& instance) const {
  const std::vector<LoggerVersion>& versions = metadata_.loggers[instance.logger].versions;
  std::size_t newest = instance.runs.empty() ? versions.size() - 1 : 0;
  for (const Run& run : instance.runs) newest = std::max(newest, run.version);
  return versions[newest];
}

void NetcdfFile::DefinePosition() {
  Variables& v = *variables_;
  v.coordinates = "time";
  // `alt` is the station's, not a coordinate of each channel: the depth is
  // a channel's one vertical coordinate.
  const auto position = [&](std::optional<double> StationMetadata::*field, const char* name,
                            const char* standard_name, const char* units, bool coordinate) {
    std::vector<double> values;
    for (const Instance& instance : v.instances) {
      const std::optional<double>& value = NewestVersion(instance).station.*field;
      if (!value) return -1;
      values.push_back(*value);
    }
    const int var = DefineOfStation(name, NC_DOUBLE, standard_name, units);
    Text(var, "coverage_content_type", "coordinate");
    doubles_.emplace_back(var, std::move(values));
    if (coordinate) v.coordinates += std::string(" ") + name;
    return var;
  };
  position(&StationMetadata::latitude, "lat", "latitude", "degrees_north", true);
  position(&StationMetadata::longitude, "lon", "longitude", "degrees_east", true);
  if (const int alt = position(&StationMetadata::elevation, "alt", "altitude", "m", false);
      alt >= 0)
    Text(alt, "positive", "up");
  v.coordinates += " station_name";
}

// The channel's depth: one value of each instance where it never changed,
// else one per record; its sensors, and its coordinates.
void NetcdfFile::DefinePlace(std::size_t c) {
  Variables& v = *variables_;
  const FileChannel& channel = v.channels[c];
  const std::string name = NetcdfName(channel.first->head);
  std::string coordinates = v.coordinates;
  std::vector<std::string> sensors, serials;
  bool known = false;
  bool changes = false;
  bool ranged = false;        // a probe across a range of depths, whose bounds the file gives
  std::vector<float> depths;  // per instance, where it never changed
  std::vector<float> bounds;  // per instance its from and to, likewise
  for (std::size_t i = 0; i < v.instances.size(); ++i) {
    const Instance& instance = v.instances[i];
    const std::vector<LoggerVersion>& versions = metadata_.loggers[instance.logger].versions;
    std::optional<DepthCells> only;
    for (const Run& run : instance.runs) {
      if (!channel.of[instance.member]) break;
      const ChannelPlace& place = versions[run.version].places[*channel.of[instance.member]];
      const DepthCells depth = DepthOf(place.depth);
      known = known || place.depth.has_value();
      ranged = ranged || (place.depth && place.depth->from != place.depth->to);
      if (only && !SameDepth(*only, depth)) changes = true;
      only = depth;
      for (auto [names, one] :
           {std::pair{&sensors, &place.sensor}, std::pair{&serials, &place.serial}})
        if (!one->empty() && std::find(names->begin(), names->end(), *one) == names->end())
          names->push_back(*one);
    }
    const DepthCells held = only.value_or(DepthCells{});
    depths.push_back(held.middle);
    bounds.insert(bounds.end(), {held.from, held.to});
  }
  if (known) {
    const float fill = std::nanf("");
    const std::string depth_name = name + "_depth";
    const std::string bounds_name = depth_name + "_bounds";
    const int depth = changes ? DefineSeries(depth_name, NC_FLOAT, sizeof(float), SeriesDims())
                              : DefineOfStation(depth_name, NC_FLOAT, "", "");
    Text(depth, "standard_name", "depth");
    Text(depth, "units", "m");
    if (v.stacked || changes)
      Check(nc_put_att_float(ncid_, depth, "_FillValue", NC_FLOAT, 1, &fill));
    Text(depth, "positive", "down");
    Text(depth, "axis", "Z");
    Text(depth, "coverage_content_type", "coordinate");
    int range = -1;
    if (ranged) {
      std::vector<int> bounds_dims = changes ? SeriesDims() : StationDims();
      bounds_dims.push_back(BoundsDim());
      range = changes ? DefineSeries(bounds_name, NC_FLOAT, 2 * sizeof(float), bounds_dims)
                      : DefineVariable(bounds_name, NC_FLOAT, bounds_dims);
      Text(depth, "long_name", "depth of the probe, the middle of the range it spans");
      Text(depth, "bounds", bounds_name);
      Text(range, "long_name", "the range of depths the probe spans, from and to");
      Text(range, "units", "m");
      Text(range, "coverage_content_type", "coordinate");
      if (v.stacked || changes)
        Check(nc_put_att_float(ncid_, range, "_FillValue", NC_FLOAT, 1, &fill));
    }
    if (changes) {
      depth_series_.push_back({{depth, range}, c});
    } else {
      floats_.emplace_back(depth, std::move(depths));
      if (ranged) floats_.emplace_back(range, std::move(bounds));
    }
    coordinates += " " + depth_name;
  }
  Text(v.value[c], "coordinates", coordinates);
  for (const auto& [attribute, names] :
       {std::pair{"sensor", &sensors}, std::pair{"serial_number", &serials}}) {
    std::string text;
    for (const std::string& one : *names) text += (text.empty() ? "" : " ") + one;
    if (!text.empty()) Text(v.value[c], attribute, text);
  }
}

// What the records cover: their span of time, their most frequent step,
// the positions and the channels' depths of the versions they took.
void NetcdfFile::DefineCoverage() {
  const Variables& v = *variables_;
  if (v.earliest) {
    Text(NC_GLOBAL, "time_coverage_start", logger::UtcText(*v.earliest));
    Text(NC_GLOBAL, "time_coverage_end", logger::UtcText(*v.latest));
    Text(NC_GLOBAL, "time_coverage_duration", IsoDuration(*v.latest - *v.earliest));
  }
  const auto most =
      std::max_element(v.steps.begin(), v.steps.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
  if (most != v.steps.end()) Text(NC_GLOBAL, "time_coverage_resolution", IsoDuration(most->first));
  std::vector<double> lat, lon, depth;
  std::vector<std::pair<double, double>> points;  // each position once
  for (const Instance& instance : v.instances) {
    const std::vector<LoggerVersion>& versions = metadata_.loggers[instance.logger].versions;
    for (const Run& run : instance.runs) {
      const LoggerVersion& version = versions[run.version];
      if (version.station.latitude) lat.push_back(*version.station.latitude);
      if (version.station.longitude) lon.push_back(*version.station.longitude);
      const std::pair point{version.station.latitude.value_or(NAN),
                            version.station.longitude.value_or(NAN)};
      if (version.station.latitude && version.station.longitude &&
          std::find(points.begin(), points.end(), point) == points.end())
        points.push_back(point);
      for (const FileChannel& channel : v.channels)
        if (const auto& of = channel.of[instance.member]; of && version.places[*of].depth) {
          depth.push_back(version.places[*of].depth->from);
          depth.push_back(version.places[*of].depth->to);
        }
    }
  }
  const auto range = [&](const std::vector<double>& values, const char* name, const char* units) {
    if (values.empty()) return;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    const std::string prefix = std::string("geospatial_") + name;
    Check(nc_put_att_double(ncid_, NC_GLOBAL, (prefix + "_min").c_str(), NC_DOUBLE, 1, &*low));
    Check(nc_put_att_double(ncid_, NC_GLOBAL, (prefix + "_max").c_str(), NC_DOUBLE, 1, &*high));
    Text(NC_GLOBAL, (prefix + "_units").c_str(), units);
  };
  range(lat, "lat", "degrees_north");
  range(lon, "lon", "degrees_east");
  range(depth, "vertical", "m");
  if (!depth.empty()) Text(NC_GLOBAL, "geospatial_vertical_positive", "down");
  if (points.empty()) return;
  // Well-Known Text in EPSG:4326's order: latitude, then longitude.
  std::string wkt;
  for (const auto& [latitude, longitude] : points)
    wkt += (wkt.empty() ? "" : ", ") + std::string(points.size() > 1 ? "(" : "") +
           NumberText(latitude) + " " + NumberText(longitude) + (points.size() > 1 ? ")" : "");
  Text(NC_GLOBAL, "geospatial_bounds",
       (points.size() > 1 ? "MULTIPOINT (" : "POINT (") + wkt + ")");
  Text(NC_GLOBAL, "geospatial_bounds_crs", "EPSG:4326");
}

// The dimension of a range's two bounds, defined when first needed.
int NetcdfFile::BoundsDim() {
  if (bounds_dim_ < 0) Check(nc_def_dim(ncid_, "bounds", 2, &bounds_dim_));
  return bounds_dim_;
}

int NetcdfFile::DefineVariable(const std::string& name, int type, const std::vector<int>& dims) {
  int var = -1;
  Check(nc_def_var(ncid_, name.c_str(), type, static_cast<int>(dims.size()), dims.data(), &var));
  return var;
}

// A depth along `time`: each run of records its version's depth, and the
// bounds of its range.
void NetcdfFile::WriteDepthSeries(const DepthVariables& vars, std::size_t c) {
  const Variables& v = *variables_;
  const FileChannel& channel = v.channels[c];
  std::vector<float> block;
  std::vector<float> bounds;
  for (std::size_t i = 0; i < v.instances.size(); ++i) {
    const Instance& instance = v.instances[i];
    const std::vector<LoggerVersion>& versions = metadata_.loggers[instance.logger].versions;
    const std::optional<std::size_t>& of = channel.of[instance.member];
    for (std::size_t r = 0; r < instance.runs.size() && of; ++r) {
      const DepthCells depth = DepthOf(versions[instance.runs[r].version].places[*of].depth);
      for (std::size_t at = instance.runs[r].first; at < instance.RunEnd(r); at += kBlock) {
        const std::size_t count = std::min(kBlock, instance.RunEnd(r) - at);
        block.assign(count, depth.middle);
        Slab slab = SlabOf(instance, at, count);
        Check(nc_put_vara_float(ncid_, vars.depth, slab.start.data(), slab.count.data(),
                                block.data()));
        if (vars.bounds < 0) continue;
        bounds.clear();
        for (std::size_t n = 0; n < count; ++n) bounds.insert(bounds.end(), {depth.from, depth.to});
        slab.start.push_back(0);
        slab.count.push_back(2);
        Check(nc_put_vara_float(ncid_, vars.bounds, slab.start.data(), slab.count.data(),
                                bounds.data()));
      }
    }
  }
}

// The station's position and the channels' places, from the versions the
// records took: a variable added to a netCDF-4 file after its data is
// written costs no rewrite.
void NetcdfFile::WritePlaces() {
  Check(nc_redef(ncid_));
  DefinePosition();
  DefineCoverage();
  for (std::size_t c = 0; c < variables_->channels.size(); ++c) DefinePlace(c);
  Check(nc_enddef(ncid_));
  for (const auto& [var, values] : doubles_) Check(nc_put_var_double(ncid_, var, values.data()));
  for (const auto& [var, values] : floats_) Check(nc_put_var_float(ncid_, var, values.data()));
  for (const auto& [vars, c] : depth_series_) WriteDepthSeries(vars, c);
}

bool NetcdfFile::Close() {
  if (ncid_ < 0) return false;
  for (Instance& instance : variables_->instances) WriteBlock(instance);
  if (error_.empty()) WritePlaces();
  Check(nc_close(ncid_));
  ncid_ = -1;
  return error_.empty();
}

}  // namespace formats
