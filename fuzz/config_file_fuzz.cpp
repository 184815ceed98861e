// The probe configuration file as the operator opens it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "files/config_file.h"
#include "probe/probe_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto result =
      files::DecodeConfigFile(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto* content = std::get_if<files::ConfigFileContent>(&result);
  if (content == nullptr) return 0;
  if (content->image_text.size() != files::kImageTextLength) std::abort();
  if (!probe::ProbeImageFromText(content->image_text)) std::abort();
  // Saved again, the file opens to the same address and record.
  const auto again =
      files::DecodeConfigFile(files::EncodeConfigFile(content->address, content->image_text));
  const auto* same = std::get_if<files::ConfigFileContent>(&again);
  if (same == nullptr || same->address != content->address ||
      same->image_text != content->image_text)
    std::abort();
  return 0;
}
