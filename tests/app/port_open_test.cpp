// A port that does not open, at start-up and from the port menu: the
// operator is told why, naming the port, its device and the cause, with the
// remedy; a port held by another program keeps "Port is already used". The
// link stays closed and nothing goes out.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "support/form_fixture.h"
#include "support/temp_dir.h"

namespace {

using testing_support::RecordingServices;

struct Case {
  const char* name;
  int error;
  std::string startup_message;  // for "com5" through the ports folder
  std::string path_message;     // for the device path itself
};

class PortOpenTest : public ::testing::Test {
 protected:
  testing_support::TempCurrentDir dir;
  port::VirtualClock clock;
  port::MemoryLine line{clock};
};

TEST_F(PortOpenTest, EachCauseIsToldWithThePortItsDeviceAndTheRemedy) {
  const std::string ports = (dir.path() / "ports").string();
  std::filesystem::create_directories(ports);
  std::filesystem::create_symlink("/dev/ttyUSB0", dir.path() / "ports" / "com5");
  const std::string link = ports + "/com5";
  const Case cases[] = {
      {"held by another program", EBUSY, "Port is already used", "Port is already used"},
      {"no device", ENOENT,
       "Port com5 (/dev/ttyUSB0): no device (No such file or directory) - check the cable and "
       "the link " +
           link,
       "Port /dev/ttyUSB0: no device (No such file or directory) - check the cable"},
      {"permission denied", EACCES,
       "Port com5 (/dev/ttyUSB0): this user may not open it (Permission denied) - join the "
       "dialout group: sudo adduser $USER dialout, then log in again",
       "Port /dev/ttyUSB0: this user may not open it (Permission denied) - join the dialout "
       "group: sudo adduser $USER dialout, then log in again"},
      {"not a terminal", ENOTTY,
       "Port com5 (/dev/ttyUSB0): not a serial port (Inappropriate ioctl for device) - point "
       "the link " +
           link + " at the serial device",
       "Port /dev/ttyUSB0: not a serial port (Inappropriate ioctl for device)"},
      {"anything else", EROFS, "Port com5 (/dev/ttyUSB0): cannot be opened (Read-only file system)",
       "Port /dev/ttyUSB0: cannot be opened (Read-only file system)"},
  };
  for (const Case& c : cases) {
    for (const bool by_path : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (by_path ? ", by path" : ", by name"));
      RecordingServices services;
      auto memory_port = std::make_unique<port::MemoryPort>(line, nullptr, "/dev/ttyUSB0");
      memory_port->SetOpenFailure(port::OpenErrorFromErrno(c.error));
      app::FormOptions options;
      options.port_names = port::PortNameMap(ports);
      if (by_path) options.startup_device = "/dev/ttyUSB0";
      app::TForm1 form(services, clock, std::move(memory_port), options);
      form.Create();
      EXPECT_EQ(services.Messages(),
                std::vector<std::string>{by_path ? c.path_message : c.startup_message});
      EXPECT_FALSE(form.Link().IsOpen());
      form.start_dl.Click();
      EXPECT_EQ(form.Status.Panels[0], "Send Bytes:0");
    }
  }
}

// The menu's names go through the same folder, whatever the case of the
// link: a link written "COM3" is found for the entry "com3".
TEST_F(PortOpenTest, TheMenuNamesThePortItChose) {
  const auto ports = dir.path() / "ports";
  std::filesystem::create_directories(ports);
  std::filesystem::create_symlink("/dev/ttyACM1", ports / "COM3");
  RecordingServices services;
  auto memory_port = std::make_unique<port::MemoryPort>(line, nullptr, "/dev/ttyACM1");
  port::MemoryPort& serial = *memory_port;
  app::FormOptions options;
  options.port_names = port::PortNameMap(ports);
  options.startup_device = "/dev/ttyACM1";
  app::TForm1 form(services, clock, std::move(memory_port), options);
  form.Create();
  ASSERT_TRUE(form.Link().IsOpen());
  serial.SetOpenFailure(port::OpenErrorFromErrno(ENOENT));
  form.com[2]->Click();
  EXPECT_EQ(services.Messages(),
            std::vector<std::string>{"Port COM3 (/dev/ttyACM1): no device (No such file or "
                                     "directory) - check the cable and the link " +
                                     (ports / "COM3").string()});
  EXPECT_FALSE(form.Link().IsOpen());
  serial.SetOpenFailure(std::nullopt);
  form.com[2]->Click();
  EXPECT_TRUE(form.Link().IsOpen());
  EXPECT_EQ(services.Messages().size(), 1u);
}

}  // namespace
