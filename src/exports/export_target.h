// Where an export may write: a regular file or a new name, never a
// device, FIFO, socket or folder, and never the archive being read (nor
// its -wal, -shm or -journal), also when a link leads to it. A symlink is
// followed, so that its target is written and the link stays.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

namespace exports {

enum class ExportTargetFault {
  not_a_regular_file = 1,  // "not a regular file"
  the_archive,             // "it is the archive being read"
};

const std::error_category& ExportTargetCategory();
std::error_code make_error_code(ExportTargetFault fault);

// The file to write for `path` (its symlinks followed), or why none may
// be. `archive_location` is the archive's location as it names itself (a
// file path; a postgresql:// URI has no file to guard).
std::variant<std::filesystem::path, std::error_code> ExportTarget(
    const std::filesystem::path& path, const std::string& archive_location);

}  // namespace exports

template <>
struct std::is_error_code_enum<exports::ExportTargetFault> : std::true_type {};
