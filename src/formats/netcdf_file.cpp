#include "formats/netcdf_file.h"

#include <H5Epublic.h>
#include <H5public.h>
#include <netcdf.h>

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

}  // namespace

struct NetcdfFile::Variables {
  int time = -1;
  std::vector<int> value, flag, code;  // per channel
  std::size_t written = 0;             // records in the file
  std::optional<std::int64_t> last_utc;
  // The block not yet written.
  std::vector<double> times;
  std::vector<std::vector<float>> values;
  std::vector<std::vector<signed char>> flags, codes;
};

std::string NetcdfName(const std::string& head) {
  if (!head.empty() && std::isalpha(static_cast<unsigned char>(head[0]))) return head;
  return "channel_" + head;
}

NetcdfFile::NetcdfFile(const std::filesystem::path& path, const ExportMetadata& metadata,
                       std::size_t logger, const NetcdfAttributes& attributes)
    : variables_(std::make_unique<Variables>()) {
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
  Define(metadata, logger, attributes);
}

NetcdfFile::~NetcdfFile() {
  if (ncid_ >= 0) nc_close(ncid_);
}

bool NetcdfFile::Check(int status) {
  if (status != NC_NOERR && error_.empty()) error_ = nc_strerror(status);
  return status == NC_NOERR;
}

void NetcdfFile::Define(const ExportMetadata& metadata, std::size_t logger,
                        const NetcdfAttributes& attributes) {
  Variables& v = *variables_;
  const auto text = [this](int var, const char* name, const std::string& value) {
    Check(nc_put_att_text(ncid_, var, name, value.size(), value.c_str()));
  };
  const auto scalar = [this, &text](const char* name, nc_type type, const char* standard_name,
                                    const char* units, int& var) {
    Check(nc_def_var(ncid_, name, type, 0, nullptr, &var));
    text(var, "standard_name", standard_name);
    if (units[0] != '\0') text(var, "units", units);
  };

  text(NC_GLOBAL, "Conventions", "CF-1.8");
  text(NC_GLOBAL, "featureType", "timeSeries");
  text(NC_GLOBAL, "title", attributes.title);
  text(NC_GLOBAL, "source", attributes.source);
  text(NC_GLOBAL, "history", attributes.history);
  text(NC_GLOBAL, "logger", metadata.loggers[logger].logger);

  int time_dim = -1;
  Check(nc_def_dim(ncid_, "time", NC_UNLIMITED, &time_dim));
  // A variable along `time`, stored in chunks of a block. Each block fills
  // its chunks whole and is never read back, so a cache of one chunk does:
  // the library's default cache per variable would hold megabytes of each.
  const auto series = [this, &time_dim](const std::string& name, nc_type type, std::size_t size,
                                        int& var) {
    const std::size_t chunk = kBlock;
    Check(nc_def_var(ncid_, name.c_str(), type, 1, &time_dim, &var));
    Check(nc_def_var_chunking(ncid_, var, NC_CHUNKED, &chunk));
    Check(nc_set_var_chunk_cache(ncid_, var, chunk * size, 1, 1.0f));
  };
  series("time", NC_DOUBLE, sizeof(double), v.time);
  text(v.time, "standard_name", "time");
  text(v.time, "long_name", "time of the record, UTC");
  text(v.time, "units", "seconds since 1970-01-01 00:00:00");
  text(v.time, "calendar", "standard");
  text(v.time, "axis", "T");

  int station = -1;
  Check(nc_def_var(ncid_, "station_name", NC_STRING, 0, nullptr, &station));
  text(station, "cf_role", "timeseries_id");
  text(station, "long_name", "station");
  std::string coordinates = "time";
  const StationMetadata& where = metadata.station;
  std::vector<std::pair<int, double>> positions;
  const auto position = [&](const std::optional<double>& value, const char* name,
                            const char* standard_name, const char* units) {
    if (!value) return;
    int var = -1;
    scalar(name, NC_DOUBLE, standard_name, units, var);
    positions.emplace_back(var, *value);
    coordinates += std::string(" ") + name;
  };
  position(where.latitude, "lat", "latitude", "degrees_north");
  position(where.longitude, "lon", "longitude", "degrees_east");
  position(where.elevation, "alt", "altitude", "m");
  if (where.elevation) text(positions.back().first, "positive", "up");
  coordinates += " station_name";

  const std::vector<ChannelMetadata>& channels = metadata.loggers[logger].channels;
  const float fill = std::nanf("");
  const signed char no_flag = kNoFlag;
  for (const ChannelMetadata& channel : channels) {
    const std::string name = NetcdfName(channel.head);
    const QuantityNames names = NamesOf(channel.quantity, metadata.mode);
    std::string own_coordinates = coordinates;
    if (channel.depth) {
      int depth = -1;
      scalar((name + "_depth").c_str(), NC_FLOAT, "depth", "m", depth);
      text(depth, "positive", "down");
      text(depth, "axis", "Z");
      positions.emplace_back(depth, *channel.depth);
      own_coordinates += " " + name + "_depth";
    }
    int& value = v.value.emplace_back();
    series(name, NC_FLOAT, sizeof(float), value);
    Check(nc_put_att_float(ncid_, value, "_FillValue", NC_FLOAT, 1, &fill));
    text(value, "long_name", std::string(names.long_name) + ", channel " + channel.head);
    if (names.standard_name[0] != '\0') text(value, "standard_name", names.standard_name);
    if (names.units[0] != '\0') text(value, "units", names.units);
    text(value, "coordinates", own_coordinates);
    text(value, "ancillary_variables", name + "_flag " + name + "_error_code");
    if (!channel.sensor.empty()) text(value, "sensor", channel.sensor);

    int& flag = v.flag.emplace_back();
    series(name + "_flag", NC_BYTE, 1, flag);
    Check(nc_put_att_schar(ncid_, flag, "_FillValue", NC_BYTE, 1, &no_flag));
    text(flag, "long_name", "quality of " + channel.head);
    if (names.standard_name[0] != '\0')
      text(flag, "standard_name", std::string(names.standard_name) + " status_flag");
    const signed char flag_values[] = {kGood, kErrorCode, kTimeNotIncreasing};
    Check(nc_put_att_schar(ncid_, flag, "flag_values", NC_BYTE, 3, flag_values));
    text(flag, "flag_meanings", "good error_code time_not_increasing");

    int& code = v.code.emplace_back();
    series(name + "_error_code", NC_BYTE, 1, code);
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
  const char* name = where.name.c_str();
  Check(nc_put_var_string(ncid_, station, &name));
  for (const auto& [var, value] : positions) Check(nc_put_var_double(ncid_, var, &value));

  v.values.resize(channels.size());
  v.flags.resize(channels.size());
  v.codes.resize(channels.size());
}

void NetcdfFile::Add(const StreamRecord& record) {
  if (!error_.empty()) return;
  Variables& v = *variables_;
  const bool increasing = !v.last_utc || record.utc > *v.last_utc;
  v.last_utc = record.utc;
  v.times.push_back(static_cast<double>(record.utc));
  for (std::size_t i = 0; i < v.values.size(); ++i) {
    const Cell& cell = record.cells[i];
    v.values[i].push_back(cell.kind == CellKind::value ? cell.value : std::nanf(""));
    signed char flag = kNoFlag;
    signed char code = kNoFlag;
    if (cell.kind == CellKind::error) {
      flag = kErrorCode;
      code = static_cast<signed char>(cell.code);
    } else if (cell.kind == CellKind::value) {
      flag = increasing ? kGood : kTimeNotIncreasing;
    }
    v.flags[i].push_back(flag);
    v.codes[i].push_back(code);
  }
  if (v.times.size() == kBlock) WriteBlock();
}

void NetcdfFile::WriteBlock() {
  Variables& v = *variables_;
  const std::size_t start = v.written;
  const std::size_t count = v.times.size();
  if (count == 0 || !error_.empty()) return;
  Check(nc_put_vara_double(ncid_, v.time, &start, &count, v.times.data()));
  for (std::size_t i = 0; i < v.values.size(); ++i) {
    Check(nc_put_vara_float(ncid_, v.value[i], &start, &count, v.values[i].data()));
    Check(nc_put_vara_schar(ncid_, v.flag[i], &start, &count, v.flags[i].data()));
    Check(nc_put_vara_schar(ncid_, v.code[i], &start, &count, v.codes[i].data()));
    v.values[i].clear();
    v.flags[i].clear();
    v.codes[i].clear();
  }
  v.times.clear();
  v.written += count;
}

bool NetcdfFile::Close() {
  if (ncid_ < 0) return false;
  WriteBlock();
  Check(nc_close(ncid_));
  ncid_ = -1;
  return error_.empty();
}

}  // namespace formats
