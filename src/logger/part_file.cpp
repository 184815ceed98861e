#include "logger/part_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <utility>

namespace logger {
namespace {

constexpr int kAttempts = 16;

std::error_code LastError() { return {errno, std::generic_category()}; }

std::filesystem::path TemporaryName(const std::filesystem::path& final_path, std::uint32_t tag) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(tag));
  return final_path.parent_path() / ("." + final_path.filename().string() + ".part-" + suffix);
}

// Writes the file's data through to the disk, so that the rename never
// puts an incomplete file in place after a crash.
std::error_code SyncToDisk(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return LastError();
  // EINVAL: a special file (a device) that has nothing to put to disk.
  const std::error_code synced =
      ::fsync(fd) == 0 || errno == EINVAL ? std::error_code() : LastError();
  ::close(fd);
  return synced;
}

}  // namespace

PartFile::PartFile(std::filesystem::path final_path) : final_(std::move(final_path)) {
  std::random_device random;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const auto candidate = TemporaryName(final_, random());
    // Exclusive, with the mode a new file of the user gets (umask applied).
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      temporary_ = candidate;
      return;
    }
    error_ = LastError();
    if (errno != EEXIST) return;
  }
}

PartFile::PartFile(std::filesystem::path final_path, std::filesystem::path working)
    : final_(std::move(final_path)), temporary_(std::move(working)), kept_(true) {}

PartFile::~PartFile() {
  if (Created() && !committed_ && !kept_) {
    std::error_code ignored;  // a temporary file that cannot be removed is only clutter
    std::filesystem::remove(temporary_, ignored);
  }
}

bool PartFile::CommitAs(const std::filesystem::path& final_path) {
  error_ = SyncToDisk(temporary_);
  if (!error_) std::filesystem::rename(temporary_, final_path, error_);
  committed_ = !error_;
  return committed_;
}

}  // namespace logger
