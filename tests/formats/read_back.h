// The files of an export read back: every file below a folder with its
// bytes, and a netCDF file through readers of its own (python3-netcdf4,
// ncdump).
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace formats_test {

// Every file below `folder`, by its path relative to it, with its bytes.
inline std::map<std::string, std::string> FilesBelow(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[std::filesystem::relative(entry.path(), folder).string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// The standard output of `command`.
inline std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

// With the distribution's interpreter, the one python3-netcdf4 is installed for.
inline nlohmann::json ReadBack(const std::filesystem::path& file) {
  return nlohmann::json::parse(
      Output("/usr/bin/python3 " FORMATS_TEST_DIR "/netcdf_read.py '" + file.string() + "'"));
}

}  // namespace formats_test
