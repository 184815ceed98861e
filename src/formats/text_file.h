// A text file written through a buffer of its own, for the exports' lines:
// the bytes go to the file in large writes, and the first failed write is
// kept with its reason in the words of port::WriteErrorText ("disk full").
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "formats/file_room.h"

namespace formats {

class TextFile {
 public:
  // Opens the file, which exists already (a part file), for writing from
  // its start; each write first asks `room` for its bytes.
  explicit TextFile(const std::filesystem::path& path, FileRoom room = {});
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // The buffer the next lines go to; Written() hands it on when it is full.
  std::string& Buffer() { return buffer_; }
  void Written();
  // Everything buffered to the file, then the file closed; false with
  // Error() when anything failed, since the open included.
  bool Close();
  const std::string& Error() const { return error_; }

 private:
  void WriteOut();

  int fd_ = -1;
  FileRoom room_;
  std::string buffer_;
  std::string error_;
};

}  // namespace formats
