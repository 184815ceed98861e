#include "exports/export_target.h"

#include <sys/stat.h>

#include <optional>

#include "archive/archive_location.h"

namespace exports {
namespace {

class TargetCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "export target"; }
  std::string message(int code) const override {
    switch (static_cast<ExportTargetFault>(code)) {
      case ExportTargetFault::not_a_regular_file: return "not a regular file";
      case ExportTargetFault::the_archive: return "it is the archive being read";
    }
    return "not to be written";
  }
};

// Links are followed this often at most, as the system does.
constexpr int kMaxLinks = 40;

// `path` with every symlink it is followed to its target, also a dangling
// one (its target is then the new file); an error for a loop.
std::variant<std::filesystem::path, std::error_code> FollowLinks(std::filesystem::path path) {
  for (int links = 0; links < kMaxLinks; ++links) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) return path;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) return error;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return std::make_error_code(std::errc::too_many_symbolic_link_levels);
}

std::optional<struct stat> StatOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

const std::error_category& ExportTargetCategory() {
  static const TargetCategory category;
  return category;
}

std::error_code make_error_code(ExportTargetFault fault) {
  return {static_cast<int>(fault), ExportTargetCategory()};
}

std::variant<std::filesystem::path, std::error_code> ExportTarget(
    const std::filesystem::path& path, const std::string& archive_location) {
  auto followed = FollowLinks(path);
  if (std::holds_alternative<std::error_code>(followed)) return followed;
  const std::filesystem::path target = std::get<std::filesystem::path>(followed);
  const std::optional<struct stat> there = StatOf(target);
  if (!there) return target;  // a new name
  if (!S_ISREG(there->st_mode)) return make_error_code(ExportTargetFault::not_a_regular_file);
  if (!archive::IsPostgresUri(archive_location)) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      const auto file = StatOf(archive_location + suffix);
      if (file && SameFile(*file, *there)) return make_error_code(ExportTargetFault::the_archive);
    }
  }
  return target;
}

}  // namespace exports
