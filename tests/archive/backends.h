// The back ends that every archive case runs against, with what the cases
// need to know of each beyond the archive's interface. A back end of
// another kind (a database server) becomes one more row.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace archive_test {

// Something at an archive's place that the archive must refuse untouched.
enum class Spoil {
  kNotADatabase,    // a text file
  kOtherProgram,    // a database with tables of its own
  kOtherVersion,    // an archive, then marked as another schema version
};

struct Backend {
  std::string name;
  // A new archive location within `folder` (a file in a folder not yet
  // made, for a file back end).
  std::function<std::string(const std::filesystem::path& folder)> location;
  // Another program's writer holding the write lock until it is released.
  std::function<std::shared_ptr<void>(const std::string& location)> hold_write_lock;
  // Prepares `kind` at `location`.
  std::function<void(const std::string& location, Spoil kind)> spoil;
  // Its archives are files in folders: read-only and full-disk cases apply.
  bool files = false;
};

std::vector<Backend> Backends();

}  // namespace archive_test
