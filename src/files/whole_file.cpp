#include "files/whole_file.h"

#include <array>
#include <filesystem>
#include <fstream>

namespace files {
namespace {

// "64 KiB", "16 MiB", or the bytes when the limit is no whole unit.
std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024;
  if (bytes != 0 && bytes % (kKiB * kKiB) == 0)
    return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
  if (bytes != 0 && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::variant<std::string, FileError> ReadWholeFile(const std::string& path,
                                                   std::size_t size_limit) {
  const FileError cannot_open{"Cannot open the file " + path};
  std::error_code ec;
  // Looked at before opening: a pipe would wait for a writer forever, a
  // device such as /dev/zero never ends, and a folder opens as a stream on
  // some systems.
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found ||
      status.type() == std::filesystem::file_type::directory)
    return cannot_open;
  if (status.type() != std::filesystem::file_type::regular)
    return FileError{cannot_open.message + ": it is not a regular file"};
  std::ifstream in(path, std::ios::binary);
  if (!in) return cannot_open;
  // Read in pieces up to one byte past the limit, as the file may grow
  // while it is read.
  std::string bytes;
  std::array<char, 64 * 1024> piece;
  while (in.read(piece.data(), piece.size()) || in.gcount() > 0) {
    bytes.append(piece.data(), static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > size_limit)
      return FileError{"The file " + path + " is larger than " + SizeText(size_limit)};
  }
  if (in.bad()) return cannot_open;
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
