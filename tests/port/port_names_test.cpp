#include "port/port_names.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/scoped_env.h"

namespace {

namespace fs = std::filesystem;

// A fresh link folder, removed afterwards.
struct LinkFolder {
  fs::path path;
  LinkFolder() {
    std::string pattern = (fs::temp_directory_path() / "ports-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~LinkFolder() { fs::remove_all(path); }
};

using testing_support::ScopedEnv;

TEST(PortNames, WithoutALinkComNIsTheStandardSerialPort) {
  LinkFolder folder;
  const port::PortNameMap names(folder.path);
  struct Case {
    const char* name;
    const char* device;
  };
  for (const Case& c : {Case{"com5", "/dev/ttyS4"}, Case{"COM1", "/dev/ttyS0"},
                        Case{"Com8", "/dev/ttyS7"}, Case{"COM12", "/dev/ttyS11"},
                        // Not a port name: taken as the path it is.
                        Case{"COM0", "COM0"}, Case{"COM", "COM"}, Case{"COM5x", "COM5x"},
                        Case{"/dev/ttyUSB0", "/dev/ttyUSB0"}})
    EXPECT_EQ(names.DevicePath(c.name), c.device) << c.name;
}

TEST(PortNames, ALinkInTheFolderPointsTheNameAtAnyDevice) {
  LinkFolder folder;
  fs::create_symlink("/dev/ttyUSB0", folder.path / "com5");
  fs::create_symlink("../pts/3", folder.path / "com2");
  const port::PortNameMap names(folder.path);
  // Names are case-insensitive; the link is named in lower case.
  EXPECT_EQ(names.DevicePath("com5"), "/dev/ttyUSB0");
  EXPECT_EQ(names.DevicePath("COM5"), "/dev/ttyUSB0");
  EXPECT_EQ(names.LinkPath("COM5"), folder.path / "com5");
  // A relative link is taken from the folder, as the file system would.
  EXPECT_EQ(names.DevicePath("COM2"), (folder.path / "../pts/3").string());
  // The other names keep their default.
  EXPECT_EQ(names.DevicePath("COM3"), "/dev/ttyS2");
}

TEST(PortNames, TheFolderFollowsTheUsersConfigurationHome) {
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(port::PortNameMap::DefaultFolder(), fs::path("/tmp/cfg/datalogger/ports"));
  }
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", "/home/op");
    EXPECT_EQ(port::PortNameMap::DefaultFolder(), fs::path("/home/op/.config/datalogger/ports"));
  }
}

TEST(PortNames, OnlyPlainNamesGetALink) {
  struct Case {
    const char* name;
    bool plain;
  };
  for (const Case& c : {Case{"com5", true}, Case{"COM12", true}, Case{"field-site_2", true},
                        Case{"", false}, Case{".", false}, Case{"..", false},
                        Case{"a/b", false}, Case{"/dev/ttyS0", false}, Case{"x..y", false},
                        Case{"../com5", false}})
    EXPECT_EQ(port::PortNameMap::IsPlainName(c.name), c.plain) << c.name;
}

TEST(PortNames, SetLinkMakesTheFolderAndReplacesALink) {
  LinkFolder folder;
  const port::PortNameMap names(folder.path / "ports");
  EXPECT_EQ(names.SetLink("COM5", "/dev/ttyUSB0"), std::nullopt);
  EXPECT_EQ(names.DevicePath("com5"), "/dev/ttyUSB0");
  EXPECT_EQ(names.SetLink("com5", "/dev/ttyACM1"), std::nullopt);
  EXPECT_EQ(names.DevicePath("COM5"), "/dev/ttyACM1");
  // Nothing else is left in the folder.
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(names.Folder()))
    entries.push_back(entry.path().filename().string());
  EXPECT_EQ(entries, std::vector<std::string>{"com5"});
  // A name that would leave the folder, and a folder in the way.
  EXPECT_NE(names.SetLink("../com5", "/dev/ttyUSB0"), std::nullopt);
  fs::create_directory(names.Folder() / "com6");
  const auto error = names.SetLink("com6", "/dev/ttyUSB0");
  ASSERT_NE(error, std::nullopt);
  EXPECT_NE(error->find("com6"), std::string::npos) << *error;
  EXPECT_TRUE(fs::is_directory(names.Folder() / "com6"));
}

}  // namespace
