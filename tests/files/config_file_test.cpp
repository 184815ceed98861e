#include "files/config_file.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace {

using files::ConfigFault;
using files::ConfigFileContent;
using files::DecodeConfigFile;
using files::EncodeConfigFile;

std::string ImageText() {
  std::string text;
  for (int i = 0; i < 125; ++i) {
    static const char kDigits[] = "0123456789ABCDEF";
    text.push_back(kDigits[(i * 7) % 16]);
    text.push_back(kDigits[i % 16]);
  }
  return text;
}

TEST(ConfigFile, IsTheRawAddressByteThenTheRecordText) {
  const std::string file = EncodeConfigFile(254, ImageText());
  ASSERT_EQ(file.size(), files::kConfigFileLength);
  EXPECT_EQ(static_cast<unsigned char>(file[0]), 0xFE);
  EXPECT_EQ(file.substr(1), ImageText());
}

TEST(ConfigFile, EveryAddressComesBackAsSaved) {
  for (int address = 0; address <= 255; ++address) {
    const auto decoded =
        DecodeConfigFile(EncodeConfigFile(static_cast<std::uint8_t>(address), ImageText()));
    ASSERT_TRUE(std::holds_alternative<ConfigFileContent>(decoded)) << address;
    EXPECT_EQ(std::get<ConfigFileContent>(decoded).address, address);
    EXPECT_EQ(std::get<ConfigFileContent>(decoded).image_text, ImageText());
  }
}

TEST(ConfigFile, WhiteSpaceBetweenTheCharactersIsPassedOver) {
  std::string file(1, '\x11');
  const std::string text = ImageText();
  for (std::size_t i = 0; i < text.size(); ++i) {
    file += text[i];
    if (i % 50 == 49) file += "\r\n";
    if (i == 3) file += " \t\v\f";
  }
  const auto decoded = DecodeConfigFile(file);
  ASSERT_TRUE(std::holds_alternative<ConfigFileContent>(decoded));
  EXPECT_EQ(std::get<ConfigFileContent>(decoded).address, 0x11);
  EXPECT_EQ(std::get<ConfigFileContent>(decoded).image_text, text);
}

TEST(ConfigFile, BadFilesAreRejectedWhole) {
  struct Case {
    const char* name;
    std::string file;
    ConfigFault fault;
  };
  std::string lower = EncodeConfigFile(7, ImageText());
  lower[200] = 'a';
  std::string junk = EncodeConfigFile(7, ImageText());
  junk[1] = 'G';
  const std::string good = EncodeConfigFile(7, ImageText());
  const std::vector<Case> cases = {
      {"empty", "", ConfigFault::ends_early},
      {"address only", "\x07", ConfigFault::ends_early},
      {"one character short", good.substr(0, good.size() - 1), ConfigFault::ends_early},
      {"white space in place of the last character", good.substr(0, good.size() - 1) + "\r\n",
       ConfigFault::ends_early},
      {"lower-case letter", lower, ConfigFault::bad_character},
      {"non-hex letter", junk, ConfigFault::bad_character},
  };
  for (const auto& c : cases) {
    const auto decoded = DecodeConfigFile(c.file);
    ASSERT_TRUE(std::holds_alternative<ConfigFault>(decoded)) << c.name;
    EXPECT_EQ(std::get<ConfigFault>(decoded), c.fault) << c.name;
  }
}

TEST(ConfigFile, FollowsTheDevicesDigitRule) {
  // ":" to "@" pass the rule the probe record is read with.
  std::string file = EncodeConfigFile(7, ImageText());
  file[5] = ':';
  EXPECT_TRUE(std::holds_alternative<ConfigFileContent>(DecodeConfigFile(file)));
}

}  // namespace
