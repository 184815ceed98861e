// Which archive a program works on and its opening, as the window and the
// command line do it: the archive given (--archive, a station's), else the
// default one; one message when there is neither.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "archive/archive.h"

namespace app {

namespace archive_msg {
inline constexpr const char* kNoArchive =
    "no --archive given, and neither XDG_DATA_HOME nor HOME names a folder for the default one";
}  // namespace archive_msg

// `given`, else the default archive's path; none without either.
std::optional<std::string> ArchiveLocation(const std::optional<std::string>& given);

struct OpenedArchive {
  std::unique_ptr<archive::Archive> archive;  // null when it did not open
  bool located = true;  // false: no location, the failure is archive_msg::kNoArchive
  std::string failure;  // else the archive's message, which names it
};

// The archive at `location`; none is archive_msg::kNoArchive.
OpenedArchive OpenArchiveAt(const std::optional<std::string>& location,
                            archive::Access access = archive::Access::kWrite);

}  // namespace app
