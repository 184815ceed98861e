// The script runner's line parser takes any text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cli/script_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cli::ParseScriptLine(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
