// The space an export's files may take, asked for as they grow: a server's
// downloads share a limit of the temporary folder's space. A refusal stops
// the export as a full disk does; nothing of it is left.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace formats {

// Whether the files may grow by `bytes` more; empty: as far as the disk takes.
using FileRoom = std::function<bool(std::uint64_t bytes)>;

// Why the export stopped when its room was refused.
inline constexpr std::string_view kNoRoom = "the space given to the export is taken";

}  // namespace formats
