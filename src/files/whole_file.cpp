#include "files/whole_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace files {

std::variant<std::string, FileError> ReadWholeFile(const std::string& path) {
  const FileError error{"Cannot open the file " + path};
  std::error_code ec;
  // A folder opens as a stream on some systems; it is no file to read.
  if (std::filesystem::is_directory(path, ec)) return error;
  std::ifstream in(path, std::ios::binary);
  if (!in) return error;
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return error;
  return bytes;
}

std::optional<FileError> WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return FileError{"Cannot create the file " + path};
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (out.fail()) return FileError{"Cannot write the file " + path};
  return std::nullopt;
}

}  // namespace files
