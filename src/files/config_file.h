// The probe configuration file: 251 bytes with no line end, the device
// address as one raw byte, then the probe record as its 250 upper-case hex
// characters, exactly the payload that goes to the probe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "files/whole_file.h"

namespace files {

inline constexpr std::size_t kImageTextLength = 250;
inline constexpr std::size_t kConfigFileLength = 1 + kImageTextLength;
inline constexpr const char* kProposedConfigName = "tdr.cfg";
// Far more than a file of 251 bytes with an editor's line breaks: what is
// larger is no configuration file and is not read.
inline constexpr std::size_t kConfigFileSizeLimit = 64 * 1024;

// The bytes of the file for `address` and the record's 250 characters.
std::string EncodeConfigFile(std::uint8_t address, std::string_view image_text);

struct ConfigFileContent {
  std::uint8_t address = 0;
  std::string image_text;  // 250 characters, each passing the hex digit rule
};

enum class ConfigFault {
  ends_early,     // fewer than 250 characters after the address
  bad_character,  // a character fails the hex digit rule
};

// The file checked whole. The first byte is the address as it stands (so
// every address from 0 to 255 comes back); white space between the 250
// characters is passed over, as an editor may have put line breaks there.
std::variant<ConfigFileContent, ConfigFault> DecodeConfigFile(std::string_view file);

// The file at `path` read and decoded whole: exactly one of the three is set.
struct ConfigFileLoad {
  std::optional<ConfigFileContent> content;
  std::optional<FileError> error;    // the file could not be read
  std::optional<ConfigFault> fault;  // it was read, but is no configuration file
};
ConfigFileLoad LoadConfigFile(const std::string& path);
// Creates or replaces the file at `path` with the record of the device at
// `address`; nullopt when every byte reached it.
std::optional<FileError> SaveConfigFile(const std::string& path, std::uint8_t address,
                                        std::string_view image_text);

}  // namespace files
