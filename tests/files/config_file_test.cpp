#include "files/config_file.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "support/temp_dir.h"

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

// A file saved and loaded again by path; each way a load can fail gives
// exactly one of its three answers.
TEST(ConfigFileOnDisk, SavedThenLoadedOrWhyNot) {
  testing_support::TempCurrentDir dir;
  const std::string saved = (dir.path() / "probe.cfg").string();
  ASSERT_EQ(files::SaveConfigFile(saved, 17, ImageText()), std::nullopt);
  const files::ConfigFileLoad load = files::LoadConfigFile(saved);
  ASSERT_TRUE(load.content);
  EXPECT_EQ(load.content->address, 17);
  EXPECT_EQ(load.content->image_text, ImageText());
  EXPECT_FALSE(load.error || load.fault);

  struct Case {
    const char* name;
    std::string path;
    bool error;
    std::optional<ConfigFault> fault;
  };
  const Case cases[] = {
      {"missing", (dir.path() / "none.cfg").string(), true, std::nullopt},
      {"a folder", dir.path().string(), true, std::nullopt},
      {"short",
       dir.Write("short.cfg",
                 "\x11"
                 "0102"),
       false, ConfigFault::ends_early},
      {"bad digit", dir.Write("bad.cfg", "\x11" + std::string(250, 'g')), false,
       ConfigFault::bad_character},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const files::ConfigFileLoad failed = files::LoadConfigFile(c.path);
    EXPECT_FALSE(failed.content);
    EXPECT_EQ(failed.error.has_value(), c.error);
    EXPECT_EQ(failed.fault, c.fault);
  }
  EXPECT_NE(files::SaveConfigFile(dir.path().string(), 17, ImageText()), std::nullopt);
}
