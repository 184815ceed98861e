#include "app/archive_open.h"

#include "archive/archive_location.h"

namespace app {

std::optional<std::string> ArchiveLocation(const std::optional<std::string>& given) {
  if (given) return given;
  const auto path = archive::DefaultArchivePathFromEnvironment();
  return path ? std::optional(path->string()) : std::nullopt;
}

OpenedArchive OpenArchiveAt(const std::optional<std::string>& location, archive::Access access) {
  if (!location) return {nullptr, false, archive_msg::kNoArchive};
  try {
    return {archive::OpenArchive(*location, {.access = access}), true, ""};
  } catch (const archive::ArchiveError& error) {
    return {nullptr, true, error.what()};
  }
}

}  // namespace app
