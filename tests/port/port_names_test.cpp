#include "port/port_names.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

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

// Sets an environment variable for one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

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

}  // namespace
