#include "port/port_names.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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

// A serial device server's line: the link dangles as a path, and its text
// is the location, taken as it stands (not from the folder).
TEST(PortNames, ALinkToATcpLocationNamesTheServersLine) {
  LinkFolder folder;
  fs::create_symlink("tcp://10.0.0.7:4001", folder.path / "com5");
  fs::create_symlink("tcp://[fe80::1]:950", folder.path / "com6");
  const port::PortNameMap names(folder.path);
  EXPECT_EQ(names.DevicePath("com5"), "tcp://10.0.0.7:4001");
  EXPECT_EQ(names.DevicePath("com6"), "tcp://[fe80::1]:950");
}

// Whatever the folder holds under a name, in any case of the name, is what
// the name stands for: a link written in upper case, a link to nothing, a
// link in a loop, a file that is no link. Opening it then says what is
// wrong; the name never falls back to another device.
TEST(PortNames, AnyEntryOfTheFolderStandsForItsNameWhateverItsCase) {
  LinkFolder folder;
  fs::create_symlink("/dev/ttyACM0", folder.path / "COM5");
  fs::create_symlink("/dev/ttyUSB9", folder.path / "Com6");  // a device that is not there
  fs::create_symlink("com7", folder.path / "com7");          // points at itself
  std::ofstream(folder.path / "com8") << "not a link";
  fs::create_directory(folder.path / "COM4");
  const port::PortNameMap names(folder.path);
  struct Case {
    const char* name;
    std::string device;
  };
  for (const Case& c :
       {Case{"com5", "/dev/ttyACM0"}, Case{"COM5", "/dev/ttyACM0"}, Case{"cOm6", "/dev/ttyUSB9"},
        Case{"COM7", (folder.path / "com7").string()},
        Case{"com8", (folder.path / "com8").string()},
        Case{"com4", (folder.path / "COM4").string()}, Case{"COM3", "/dev/ttyS2"}}) {
    EXPECT_EQ(names.DevicePath(c.name), c.device) << c.name;
  }
  EXPECT_EQ(names.FindEntry("com5"), folder.path / "COM5");
  EXPECT_EQ(names.FindEntry("com3"), std::nullopt);
}

TEST(PortNames, ATextWithASlashIsADevicePathAndNoName) {
  LinkFolder folder;
  fs::create_symlink("/dev/ttyACM0", folder.path / "com5");
  const port::PortNameMap names(folder.path);
  EXPECT_TRUE(port::PortNameMap::IsPortName("com5"));
  EXPECT_FALSE(port::PortNameMap::IsPortName("/dev/ttyUSB0"));
  EXPECT_FALSE(port::PortNameMap::IsPortName("./com5"));
  EXPECT_EQ(names.DevicePath("./com5"), "./com5");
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
                        Case{"", false}, Case{".", false}, Case{"..", false}, Case{"a/b", false},
                        Case{"/dev/ttyS0", false}, Case{"x..y", false}, Case{"../com5", false}})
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
