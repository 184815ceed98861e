#include "app/readout_end.h"

#include <filesystem>
#include <system_error>

#include "logger/flash_block.h"

namespace app {

std::string ReadoutStopCause(const logger::TReadoutResult& result, int address, bool line_gone,
                             std::uint32_t last_read) {
  switch (result.Status) {
    case logger::ReadoutStatus::no_reply:
      if (line_gone) return "the line is gone";
      return "no answer from address " + std::to_string(address);
    case logger::ReadoutStatus::short_reply:
      return "a short block: " + std::to_string(last_read) + " of " +
             std::to_string(logger::kBlockChars) + " characters";
    case logger::ReadoutStatus::bad_block: return "a bad character in the block";
    case logger::ReadoutStatus::success:
    case logger::ReadoutStatus::write_failed:
    case logger::ReadoutStatus::cancelled:
    case logger::ReadoutStatus::no_end_mark: break;
  }
  return "";
}

std::string FullPath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full.lexically_normal().string();
}

}  // namespace app
