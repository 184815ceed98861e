#include "formats/netcdf_file.h"

#include <H5Epublic.h>
#include <H5public.h>
#include <netcdf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace formats {
namespace {

// Records of a block: one write per variable, and the chunk of the file's
// storage along `time`.
constexpr std::size_t kBlock = 16384;
constexpr signed char kGood = 0;
constexpr signed char kErrorCode = 1;
constexpr signed char kTimeNotIncreasing = 2;
constexpr signed char kNoFlag = -1;

struct QuantityNames {
  const char* long_name;
  const char* standard_name;  // "" where CF has none
  const char* units;          // "" where none is known
};

QuantityNames NamesOf(int quantity, logger::DisplayMode mode) {
  switch (quantity) {
    case 1:
      return mode == logger::DisplayMode::moisture
                 ? QuantityNames{"volumetric soil moisture",
                                 "volume_fraction_of_condensed_water_in_soil", "%"}
                 : QuantityNames{"relative dielectric permittivity of the soil", "", "1"};
    case 2: return {"soil temperature", "soil_temperature", "degree_Celsius"};
    case 3: return {"conductivity, as the probe counts it", "", ""};
    case 4: return {"auxiliary temperature", "", "degree_Celsius"};
    case 5: return {"auxiliary pressure, tenths above 10000 of the sensor's count", "", ""};
    default: return {"channel of unknown quantity, the logger's word", "", ""};
  }
}

// A channel of the file, from the loggers' channels of the same quantity
// and number.
struct FileChannel {
  const ChannelMetadata* first;            // of the first logger that has it
  std::vector<const ChannelMetadata*> of;  // per instance; nullptr where lacking
};

std::vector<FileChannel> FileChannels(const ExportMetadata& metadata,
                                      const std::vector<std::size_t>& loggers) {
  std::vector<FileChannel> channels;
  for (std::size_t i = 0; i < loggers.size(); ++i)
    for (const ChannelMetadata& channel : metadata.loggers[loggers[i]].channels) {
      auto at = std::find_if(channels.begin(), channels.end(), [&](const FileChannel& c) {
        return c.first->quantity == channel.quantity && c.first->number == channel.number;
      });
      if (at == channels.end())
        at = channels.insert(channels.end(),
                             {&channel, std::vector<const ChannelMetadata*>(loggers.size())});
      at->of[i] = &channel;
    }
  std::sort(channels.begin(), channels.end(), [](const FileChannel& a, const FileChannel& b) {
    return a.first->quantity != b.first->quantity ? a.first->quantity < b.first->quantity
                                                  : a.first->number < b.first->number;
  });
  return channels;
}

}  // namespace

// One logger's row of the file: its block not yet written.
struct NetcdfFile::Instance {
  std::size_t index = 0;            // along `station`
  std::vector<std::size_t> column;  // per channel of its logger: the file's channel
  std::size_t written = 0;          // records in the file
  std::optional<std::int64_t> last_utc;
  std::vector<double> times;
  std::vector<std::vector<float>> values;  // per file channel
  std::vector<std::vector<signed char>> flags, codes;
};

struct NetcdfFile::Variables {
  bool stacked = false;
  int time = -1;
  std::vector<int> value, flag, code;    // per file channel
  std::vector<Instance> instances;       // per logger of the file
  std::vector<std::size_t> instance_of;  // by the logger's index in the metadata
};

std::string NetcdfName(const std::string& head) {
  if (!head.empty() && std::isalpha(static_cast<unsigned char>(head[0]))) return head;
  return "channel_" + head;
}

bool ShareTimes(RecordStream& records, std::size_t loggers) {
  // Loggers of the same times come out of the merge in step, a record of
  // each at every time; any other order means times of their own.
  std::vector<std::uint64_t> counts(loggers, 0);
  std::uint64_t at = 0;  // the record every logger gives next
  std::int64_t time = 0;
  std::size_t given = 0;  // loggers that gave the record `at`
  while (const StreamRecord* record = records.Next()) {
    if (counts[record->logger] != at) return false;
    if (given == 0) time = record->utc;
    if (record->utc != time) return false;
    ++counts[record->logger];
    if (++given == loggers) {
      given = 0;
      ++at;
    }
  }
  return given == 0;
}

NetcdfFile::NetcdfFile(const std::filesystem::path& path, const ExportMetadata& metadata,
                       std::vector<std::size_t> loggers, const NetcdfAttributes& attributes)
    : loggers_(std::move(loggers)), variables_(std::make_unique<Variables>()) {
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
  Define(metadata, attributes);
}

NetcdfFile::~NetcdfFile() {
  if (ncid_ >= 0) nc_close(ncid_);
}

bool NetcdfFile::Check(int status) {
  if (status != NC_NOERR && error_.empty()) error_ = nc_strerror(status);
  return status == NC_NOERR;
}

void NetcdfFile::Define(const ExportMetadata& metadata, const NetcdfAttributes& attributes) {
  Variables& v = *variables_;
  v.stacked = loggers_.size() > 1;
  const auto text = [this](int var, const char* name, const std::string& value) {
    Check(nc_put_att_text(ncid_, var, name, value.size(), value.c_str()));
  };

  text(NC_GLOBAL, "Conventions", "CF-1.8");
  text(NC_GLOBAL, "featureType", "timeSeries");
  text(NC_GLOBAL, "title", attributes.title);
  text(NC_GLOBAL, "source", attributes.source);
  text(NC_GLOBAL, "history", attributes.history);
  std::string logger_names;
  for (const std::size_t l : loggers_)
    logger_names += (logger_names.empty() ? "" : " ") + metadata.loggers[l].logger;
  text(NC_GLOBAL, "logger", logger_names);

  // The instance dimension first, where there is one.
  std::vector<int> station_dims;
  if (v.stacked) {
    int station_dim = -1;
    Check(nc_def_dim(ncid_, "station", loggers_.size(), &station_dim));
    station_dims.push_back(station_dim);
  }
  int time_dim = -1;
  Check(nc_def_dim(ncid_, "time", NC_UNLIMITED, &time_dim));
  std::vector<int> series_dims = station_dims;
  series_dims.push_back(time_dim);

  // A variable along `time` (and `station`), stored in chunks of a block
  // of one instance. Each block fills its chunks whole and is never read
  // back, so a cache of one chunk does: the library's default cache per
  // variable would hold megabytes of each.
  const auto series = [&](const std::string& name, nc_type type, std::size_t size,
                          const std::vector<int>& dims, int& var) {
    std::vector<std::size_t> chunk(dims.size(), 1);
    chunk.back() = kBlock;
    Check(nc_def_var(ncid_, name.c_str(), type, static_cast<int>(dims.size()), dims.data(), &var));
    Check(nc_def_var_chunking(ncid_, var, NC_CHUNKED, chunk.data()));
    Check(nc_set_var_chunk_cache(ncid_, var, kBlock * size, 1, 1.0f));
  };
  // A variable of the station (one value, or one per instance).
  const auto of_station = [&](const std::string& name, nc_type type, const char* standard_name,
                              const char* units, int& var) {
    Check(nc_def_var(ncid_, name.c_str(), type, static_cast<int>(station_dims.size()),
                     station_dims.data(), &var));
    if (standard_name[0] != '\0') text(var, "standard_name", standard_name);
    if (units[0] != '\0') text(var, "units", units);
  };

  series("time", NC_DOUBLE, sizeof(double), {time_dim}, v.time);
  text(v.time, "standard_name", "time");
  text(v.time, "long_name", "time of the record, UTC");
  text(v.time, "units", "seconds since 1970-01-01 00:00:00");
  text(v.time, "calendar", "standard");
  text(v.time, "axis", "T");

  int station = -1;
  of_station("station_name", NC_STRING, "", "", station);
  text(station, "cf_role", "timeseries_id");
  text(station, "long_name", v.stacked ? "station and logger" : "station");
  std::string coordinates = "time";
  const StationMetadata& where = metadata.station;
  // Values of the station's variables, per instance.
  std::vector<std::pair<int, std::vector<double>>> doubles;
  std::vector<std::pair<int, std::vector<float>>> floats;
  const auto position = [&](const std::optional<double>& value, const char* name,
                            const char* standard_name, const char* units) {
    if (!value) return -1;
    int var = -1;
    of_station(name, NC_DOUBLE, standard_name, units, var);
    doubles.emplace_back(var, std::vector<double>(loggers_.size(), *value));
    coordinates += std::string(" ") + name;
    return var;
  };
  position(where.latitude, "lat", "latitude", "degrees_north");
  position(where.longitude, "lon", "longitude", "degrees_east");
  if (const int alt = position(where.elevation, "alt", "altitude", "m"); alt >= 0)
    text(alt, "positive", "up");
  coordinates += " station_name";

  const std::vector<FileChannel> channels = FileChannels(metadata, loggers_);
  const float fill = std::nanf("");
  const signed char no_flag = kNoFlag;
  for (const FileChannel& file_channel : channels) {
    const ChannelMetadata& channel = *file_channel.first;
    const std::string name = NetcdfName(channel.head);
    const QuantityNames names = NamesOf(channel.quantity, metadata.mode);
    std::string own_coordinates = coordinates;
    std::vector<float> depths;
    std::string sensors;
    for (const ChannelMetadata* of : file_channel.of) {
      depths.push_back(of != nullptr && of->depth ? static_cast<float>(*of->depth) : fill);
      if (of != nullptr && !of->sensor.empty())
        sensors += (sensors.empty() ? "" : " ") + of->sensor;
    }
    if (std::any_of(depths.begin(), depths.end(), [](float d) { return !std::isnan(d); })) {
      int depth = -1;
      of_station(name + "_depth", NC_FLOAT, "depth", "m", depth);
      if (v.stacked) Check(nc_put_att_float(ncid_, depth, "_FillValue", NC_FLOAT, 1, &fill));
      text(depth, "positive", "down");
      text(depth, "axis", "Z");
      floats.emplace_back(depth, depths);
      own_coordinates += " " + name + "_depth";
    }
    int& value = v.value.emplace_back();
    series(name, NC_FLOAT, sizeof(float), series_dims, value);
    Check(nc_put_att_float(ncid_, value, "_FillValue", NC_FLOAT, 1, &fill));
    text(value, "long_name", std::string(names.long_name) + ", channel " + channel.head);
    if (names.standard_name[0] != '\0') text(value, "standard_name", names.standard_name);
    if (names.units[0] != '\0') text(value, "units", names.units);
    text(value, "coordinates", own_coordinates);
    text(value, "ancillary_variables", name + "_flag " + name + "_error_code");
    if (!sensors.empty()) text(value, "sensor", sensors);

    int& flag = v.flag.emplace_back();
    series(name + "_flag", NC_BYTE, 1, series_dims, flag);
    Check(nc_put_att_schar(ncid_, flag, "_FillValue", NC_BYTE, 1, &no_flag));
    text(flag, "long_name", "quality of " + channel.head);
    if (names.standard_name[0] != '\0')
      text(flag, "standard_name", std::string(names.standard_name) + " status_flag");
    const signed char flag_values[] = {kGood, kErrorCode, kTimeNotIncreasing};
    Check(nc_put_att_schar(ncid_, flag, "flag_values", NC_BYTE, 3, flag_values));
    text(flag, "flag_meanings", "good error_code time_not_increasing");

    int& code = v.code.emplace_back();
    series(name + "_error_code", NC_BYTE, 1, series_dims, code);
    Check(nc_put_att_schar(ncid_, code, "_FillValue", NC_BYTE, 1, &no_flag));
    text(code, "long_name", "error code the logger wrote for " + channel.head);
    const std::vector<std::string> codes = ErrorCodes(channel.quantity, metadata.mode);
    std::vector<signed char> numbers;
    std::string meanings;
    for (std::size_t n = 0; n < codes.size(); ++n) {
      numbers.push_back(static_cast<signed char>(n));
      meanings += (n == 0 ? "" : " ") + codes[n];
    }
    if (!numbers.empty()) {
      Check(nc_put_att_schar(ncid_, code, "flag_values", NC_BYTE, numbers.size(), numbers.data()));
      text(code, "flag_meanings", meanings);
    }
  }
  Check(nc_enddef(ncid_));

  std::vector<std::string> ids;
  for (const std::size_t l : loggers_)
    ids.push_back(v.stacked ? where.name + " " + metadata.loggers[l].logger : where.name);
  std::vector<const char*> id_texts;
  for (const std::string& id : ids) id_texts.push_back(id.c_str());
  Check(nc_put_var_string(ncid_, station, id_texts.data()));
  for (const auto& [var, values] : doubles) Check(nc_put_var_double(ncid_, var, values.data()));
  for (const auto& [var, values] : floats) Check(nc_put_var_float(ncid_, var, values.data()));

  v.instance_of.assign(metadata.loggers.size(), 0);
  for (std::size_t i = 0; i < loggers_.size(); ++i) {
    v.instance_of[loggers_[i]] = i;
    Instance& instance = v.instances.emplace_back();
    instance.index = i;
    for (const ChannelMetadata& own : metadata.loggers[loggers_[i]].channels)
      instance.column.push_back(static_cast<std::size_t>(
          std::find_if(channels.begin(), channels.end(),
                       [&](const FileChannel& c) { return c.of[i] == &own; }) -
          channels.begin()));
    instance.values.resize(channels.size());
    instance.flags.resize(channels.size());
    instance.codes.resize(channels.size());
  }
}

void NetcdfFile::Add(const StreamRecord& record) {
  if (!error_.empty()) return;
  Instance& instance = variables_->instances[variables_->instance_of[record.logger]];
  const bool increasing = !instance.last_utc || record.utc > *instance.last_utc;
  instance.last_utc = record.utc;
  instance.times.push_back(static_cast<double>(record.utc));
  // Every file channel gets a cell: those of the logger's channels from the
  // record, the others none.
  for (std::size_t c = 0; c < instance.values.size(); ++c) {
    instance.values[c].push_back(std::nanf(""));
    instance.flags[c].push_back(kNoFlag);
    instance.codes[c].push_back(kNoFlag);
  }
  for (std::size_t i = 0; i < record.cells.size(); ++i) {
    const Cell& cell = record.cells[i];
    const std::size_t c = instance.column[i];
    if (cell.kind == CellKind::error) {
      instance.flags[c].back() = kErrorCode;
      instance.codes[c].back() = static_cast<signed char>(cell.code);
    } else if (cell.kind == CellKind::value) {
      instance.values[c].back() = cell.value;
      instance.flags[c].back() = increasing ? kGood : kTimeNotIncreasing;
    }
  }
  if (instance.times.size() == kBlock) WriteBlock(instance);
}

void NetcdfFile::WriteBlock(Instance& instance) {
  Variables& v = *variables_;
  const std::size_t count = instance.times.size();
  if (count == 0 || !error_.empty()) return;
  // The loggers share their times: the first one writes them.
  if (instance.index == 0)
    Check(nc_put_vara_double(ncid_, v.time, &instance.written, &count, instance.times.data()));
  std::vector<std::size_t> start{instance.written};
  std::vector<std::size_t> counts{count};
  if (v.stacked) {
    start.insert(start.begin(), instance.index);
    counts.insert(counts.begin(), 1);
  }
  for (std::size_t c = 0; c < v.value.size(); ++c) {
    Check(nc_put_vara_float(ncid_, v.value[c], start.data(), counts.data(),
                            instance.values[c].data()));
    Check(
        nc_put_vara_schar(ncid_, v.flag[c], start.data(), counts.data(), instance.flags[c].data()));
    Check(
        nc_put_vara_schar(ncid_, v.code[c], start.data(), counts.data(), instance.codes[c].data()));
    instance.values[c].clear();
    instance.flags[c].clear();
    instance.codes[c].clear();
  }
  instance.times.clear();
  instance.written += count;
}

bool NetcdfFile::Close() {
  if (ncid_ < 0) return false;
  for (Instance& instance : variables_->instances) WriteBlock(instance);
  Check(nc_close(ncid_));
  ncid_ = -1;
  return error_.empty();
}

}  // namespace formats
