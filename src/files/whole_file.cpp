#include "files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <system_error>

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

FileProblem KindOf(mode_t mode) {
  return {S_ISDIR(mode) ? FileFault::folder : FileFault::not_regular, 0, 0};
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string WhyText(const FileProblem& problem) {
  switch (problem.fault) {
    case FileFault::folder: return "it is a folder";
    case FileFault::not_regular: return "it is not a regular file";
    case FileFault::too_large: return "it is larger than " + SizeText(problem.size_limit);
    case FileFault::cannot_open:
    case FileFault::cannot_read: break;
  }
  return std::generic_category().message(problem.system_errno);
}

std::variant<std::string, FileProblem> ReadRegularFile(const std::string& path,
                                                       std::size_t size_limit) {
  // Looked at before opening, so that a device is never opened (opening a
  // line may reset what is on it); then the open file is looked at again,
  // as the path may have changed meanwhile. O_NONBLOCK: a FIFO without a
  // writer does not hold the open.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return FileProblem{FileFault::cannot_open, errno, 0};
  if (!S_ISREG(info.st_mode)) return KindOf(info.st_mode);
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return FileProblem{FileFault::cannot_open, errno, 0};
  if (::fstat(fd.get(), &info) != 0) return FileProblem{FileFault::cannot_read, errno, 0};
  if (!S_ISREG(info.st_mode)) return KindOf(info.st_mode);
  // Read in pieces up to one byte past the limit, as the file may grow
  // while it is read.
  std::string bytes;
  std::array<char, 64 * 1024> piece;
  for (;;) {
    const ssize_t n = ::read(fd.get(), piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileProblem{FileFault::cannot_read, errno, 0};
    if (n == 0) return bytes;
    bytes.append(piece.data(), static_cast<std::size_t>(n));
    if (bytes.size() > size_limit) return FileProblem{FileFault::too_large, 0, size_limit};
  }
}

std::variant<std::string, FileError> ReadWholeFile(const std::string& path,
                                                   std::size_t size_limit) {
  auto read = ReadRegularFile(path, size_limit);
  if (auto* bytes = std::get_if<std::string>(&read)) return std::move(*bytes);
  const FileProblem& problem = std::get<FileProblem>(read);
  const std::string cannot_open = "Cannot open the file " + path;
  switch (problem.fault) {
    case FileFault::too_large:
      return FileError{"The file " + path + " is larger than " + SizeText(size_limit)};
    case FileFault::not_regular: return FileError{cannot_open + ": it is not a regular file"};
    default: return FileError{cannot_open};
  }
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
