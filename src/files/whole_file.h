// Whole files read and written at once, for the operator's small files (the
// configuration file, the firmware file). Failures come back as a text
// naming the file, for the message box.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

namespace files {

struct FileError {
  std::string message;
};

// The file's bytes, or why they cannot be had (missing, a folder, a device
// or pipe, unreadable, or more than `size_limit` bytes: each kind of file has
// a limit far beyond any real file of its kind).
std::variant<std::string, FileError> ReadWholeFile(const std::string& path, std::size_t size_limit);
// Creates or replaces the file with `bytes`; nullopt when every byte reached it.
std::optional<FileError> WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace files
