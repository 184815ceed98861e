// The back ends that every archive case runs against, with what the cases
// need to know of each beyond the archive's interface. A back end of
// another kind becomes one more row.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive.h"

namespace archive_test {

// Something at an archive's place that the archive must refuse untouched.
enum class Spoil {
  kNotADatabase,  // a text file; on a server, a version table of another program
  kOtherProgram,  // a database with tables of its own, of the archive's names
  kOtherVersion,  // an archive, then marked as another schema version
};

// The archive locations of one case, removed when it ends.
class Places {
 public:
  virtual ~Places() = default;
  // A new location where nothing is yet (a file in a folder not yet made,
  // an empty database).
  virtual std::string New() = 0;
};

struct Backend {
  std::string name;
  // Why its cases cannot run here; empty when they can.
  std::string unavailable;
  // The places of a case that runs in `folder`.
  std::function<std::unique_ptr<Places>(const std::filesystem::path& folder)> places;
  // Another program's writer holding the write lock until it is released.
  std::function<std::shared_ptr<void>(const std::string& location)> hold_write_lock;
  // Prepares `kind` at `location`.
  std::function<void(const std::string& location, Spoil kind)> spoil;
  // Everything that is at `location`, to tell that it was left as it was.
  std::function<std::string(const std::string& location)> contents;
  // An archive of schema version 1 with `records` records (version_1.h).
  std::function<void(const std::string& location, int records)> make_version_1;
  // Takes an archive of this program back to schema version 2 as a program
  // of that version left it: what version 3 added removed (the operator's
  // flags, and the installations' keys: its depths single, no serials,
  // saturations, installation times, comments or networks).
  std::function<void(const std::string& location)> make_version_2;
  // The schema version an archive says it is, as an old program reads it.
  std::function<int(const std::string& location)> schema_version;
  // Its archives are files in folders: read-only and full-disk cases apply.
  bool files = false;
};

std::vector<Backend> Backends();

}  // namespace archive_test
