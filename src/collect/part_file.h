// A file written under a temporary name beside its final one and renamed
// to it only once it is whole: a write that fails, or a program that dies
// meanwhile, never leaves part of a file under the final name, and a file
// already there stays as it was.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace collect {

class PartFile {
 public:
  // Creates an empty temporary file (".NAME.part-XXXXXXXX") in the final
  // file's folder; Error() tells why when it cannot.
  explicit PartFile(std::filesystem::path final_path);
  // Removes the temporary file unless it was committed.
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
  bool Commit();
  const std::error_code& Error() const { return error_; }

 private:
  std::filesystem::path final_;
  std::filesystem::path temporary_;
  bool committed_ = false;
  std::error_code error_;
};

}  // namespace collect
