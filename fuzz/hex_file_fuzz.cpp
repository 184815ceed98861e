// The firmware file: the check before the bootloader is entered, and the
// chunks that go to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "firmware/hex_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const auto problem = firmware::CheckHexFile(file);
  if (problem) firmware::HexFaultText(problem->fault);
  std::size_t bytes = 0;
  for (const firmware::LineChunk& chunk : firmware::ChunkLines(file)) {
    if (chunk.empty() || chunk.front() != firmware::kChunkStart) std::abort();
    bytes += chunk.size();
  }
  // A chunk adds at most its CR to a line; a CR LF becomes one CR.
  if (bytes > size + 1) std::abort();
  return 0;
}
