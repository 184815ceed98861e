#include "files/config_file.h"

#include "link/hex_codec.h"

namespace files {
namespace {

bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string EncodeConfigFile(std::uint8_t address, std::string_view image_text) {
  std::string file;
  file.reserve(1 + image_text.size());
  file.push_back(static_cast<char>(address));
  file.append(image_text);
  return file;
}

std::variant<ConfigFileContent, ConfigFault> DecodeConfigFile(std::string_view file) {
  if (file.empty()) return ConfigFault::ends_early;
  ConfigFileContent content;
  content.address = static_cast<std::uint8_t>(file[0]);
  content.image_text.reserve(kImageTextLength);
  bool bad_character = false;
  for (std::size_t i = 1; i < file.size() && content.image_text.size() < kImageTextLength; ++i) {
    if (IsWhiteSpace(file[i])) continue;
    if (!devlink::HexDigit(static_cast<std::uint8_t>(file[i]))) bad_character = true;
    content.image_text.push_back(file[i]);
  }
  if (content.image_text.size() < kImageTextLength) return ConfigFault::ends_early;
  if (bad_character) return ConfigFault::bad_character;
  return content;
}

ConfigFileLoad LoadConfigFile(const std::string& path) {
  ConfigFileLoad load;
  const auto read = ReadWholeFile(path, kConfigFileSizeLimit);
  if (const auto* error = std::get_if<FileError>(&read)) {
    load.error = *error;
    return load;
  }
  auto decoded = DecodeConfigFile(std::get<std::string>(read));
  if (const auto* fault = std::get_if<ConfigFault>(&decoded))
    load.fault = *fault;
  else
    load.content = std::move(std::get<ConfigFileContent>(decoded));
  return load;
}

std::optional<FileError> SaveConfigFile(const std::string& path, std::uint8_t address,
                                        std::string_view image_text) {
  return WriteWholeFile(path, EncodeConfigFile(address, image_text));
}

}  // namespace files
