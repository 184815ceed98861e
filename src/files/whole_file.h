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

// Why an operator's file was not read.
enum class FileFault {
  cannot_open,  // missing, or not to be opened: system_errno says why
  folder,
  not_regular,  // a device, a FIFO, a socket
  too_large,    // more than size_limit bytes
  cannot_read,  // system_errno says why
};

struct FileProblem {
  FileFault fault = FileFault::cannot_open;
  int system_errno = 0;
  std::size_t size_limit = 0;
};

// "it is a folder", "it is not a regular file", "it is larger than 1 MiB",
// or the system's text ("No such file or directory").
std::string WhyText(const FileProblem& problem);

// The one reader of the operator's files (station file, configuration
// file, HEX file): a regular file only, never opened when it is anything
// else (a device such as /dev/zero never ends, a FIFO waits for a writer),
// and never more than `size_limit` bytes.
std::variant<std::string, FileProblem> ReadRegularFile(const std::string& path,
                                                       std::size_t size_limit);

// The file's bytes (ReadRegularFile), or why they cannot be had, in the
// window's words (missing, a folder, a device
// or pipe, unreadable, or more than `size_limit` bytes: each kind of file has
// a limit far beyond any real file of its kind).
std::variant<std::string, FileError> ReadWholeFile(const std::string& path, std::size_t size_limit);
// Creates or replaces the file with `bytes`; nullopt when every byte reached it.
std::optional<FileError> WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace files
