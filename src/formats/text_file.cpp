#include "formats/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "port/write_error.h"

namespace formats {
namespace {

constexpr std::size_t kWriteSize = 256 * 1024;

}  // namespace

TextFile::TextFile(const std::filesystem::path& path, FileRoom room) : room_(std::move(room)) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd_ < 0) error_ = port::WriteErrorText(errno);
  buffer_.reserve(kWriteSize + 4096);
}

TextFile::~TextFile() {
  if (fd_ >= 0) ::close(fd_);
}

void TextFile::Written() {
  if (buffer_.size() >= kWriteSize) WriteOut();
}

void TextFile::WriteOut() {
  if (error_.empty() && !buffer_.empty() && room_ && !room_(buffer_.size()))
    error_ = kNoRoom;
  std::size_t written = 0;
  while (error_.empty() && written < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + written, buffer_.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? port::WriteErrorText(errno) : "the file takes no more bytes";
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

bool TextFile::Close() {
  if (fd_ < 0) return false;
  WriteOut();
  if (::close(fd_) != 0 && error_.empty()) error_ = port::WriteErrorText(errno);
  fd_ = -1;
  return error_.empty();
}

}  // namespace formats
