// A file written under a working name beside its final one, put to disk
// and renamed to it only once it is whole: a write that fails, or a program
// that dies meanwhile, never leaves part of a file under the final name,
// and a file already there stays as it was. The readout's measurement file
// and the exports of the archive are written so.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace logger {

class PartFile {
 public:
  // Creates an empty temporary file (".NAME.part-XXXXXXXX") in the final
  // file's folder; Error() tells why when it cannot. It is removed unless
  // committed.
  explicit PartFile(std::filesystem::path final_path);
  // The working file `working`, which its writer creates (a readout's
  // NAME.part). It is never removed: what a readout got is kept, also
  // when it cannot be renamed.
  PartFile(std::filesystem::path final_path, std::filesystem::path working);
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  bool Created() const { return !temporary_.empty(); }
  const std::filesystem::path& TemporaryPath() const { return temporary_; }
  const std::filesystem::path& FinalPath() const { return final_; }

  // Names the final file anew, for a name known only once the file is
  // written (from its first and last records); it stays in the same folder.
  void Rename(const std::string& final_name) { final_ = final_.parent_path() / final_name; }

  // Puts the written file to disk, then in place of the final one; false
  // with Error() when either fails.
  bool Commit() { return CommitAs(final_); }
  // The same under another final name (a readout's incomplete file).
  bool CommitAs(const std::filesystem::path& final_path);
  const std::error_code& Error() const { return error_; }

 private:
  std::filesystem::path final_;
  std::filesystem::path temporary_;
  bool kept_ = false;  // a working file that is never removed
  bool committed_ = false;
  std::error_code error_;
};

}  // namespace logger
