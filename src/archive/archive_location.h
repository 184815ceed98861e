// Where an archive is: a file path or a database URI, the default file, and
// the location as messages show it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace archive {

// $XDG_DATA_HOME/datalogger/archive.sqlite, else
// $HOME/.local/share/datalogger/archive.sqlite; an XDG_DATA_HOME that is
// empty or relative is ignored, as the XDG base directories have it.
// None without either.
std::optional<std::filesystem::path> DefaultArchivePath(
    std::optional<std::string_view> xdg_data_home, std::optional<std::string_view> home);

// The default path from this process's environment.
std::optional<std::filesystem::path> DefaultArchivePathFromEnvironment();

// A PostgreSQL connection URI (postgresql:// or postgres://), not a file.
bool IsPostgresUri(std::string_view location);

// The location for messages: a URI's password is replaced by "***".
std::string LocationForMessages(std::string_view location);

// The passwords written in a URI, as written (percent-encoded), so that a
// message quoting them can hide them too.
std::vector<std::string> PasswordsIn(std::string_view location);

}  // namespace archive
