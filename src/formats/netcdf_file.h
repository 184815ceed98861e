// One logger's records as a netCDF-4 file by the CF conventions (1.8), as
// a time series of one station ("featureType = timeSeries"): the dimension
// `time` (UTC, seconds since 1970), the scalar `station_name`, `lat`, `lon`
// and `alt` where known, and per channel a float variable (NaN where the
// logger wrote an error code, or where its series does not record the
// channel) with its `<channel>_flag` (good, error_code, time_not_increasing)
// and `<channel>_error_code`, and `<channel>_depth` where the depth is known.
// Records are written in blocks as they come; the file is whole only after
// Close.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "formats/record_stream.h"

namespace formats {

struct NetcdfAttributes {
  std::string title;
  std::string source;   // the program and its version
  std::string history;  // when and how the file was made
};

// The variable's name for a channel's head: the head itself ("M1",
// "AUX_T1"), "channel_" before one that does not begin with a letter
// ("channel_6C1").
std::string NetcdfName(const std::string& head);

class NetcdfFile {
 public:
  NetcdfFile(const std::filesystem::path& path, const ExportMetadata& metadata, std::size_t logger,
             const NetcdfAttributes& attributes);
  ~NetcdfFile();
  NetcdfFile(const NetcdfFile&) = delete;
  NetcdfFile& operator=(const NetcdfFile&) = delete;

  // Takes a record of its logger.
  void Add(const StreamRecord& record);
  // The rest written, the file closed; false with Error() when anything
  // failed, since the creation included.
  bool Close();
  const std::string& Error() const { return error_; }

 private:
  struct Variables;
  void Define(const ExportMetadata& metadata, std::size_t logger,
              const NetcdfAttributes& attributes);
  void WriteBlock();
  bool Check(int status);

  int ncid_ = -1;
  std::string error_;
  std::unique_ptr<Variables> variables_;
};

}  // namespace formats
