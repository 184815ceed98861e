// Port discovery on a fake /dev and /sys: which nodes are ports, what each
// one is, the order, and the port names that lead to each.
#include "port/port_discovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_port_tree.h"
#include "support/scoped_env.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FakePortTree;

// A found port as a line: node, by-id name, kind, maker | model | serial.
std::string Line(const port::FoundPort& p) {
  return fs::path(p.path).filename().string() + " " + (p.by_id.empty() ? "-" : p.by_id) + " " +
         port::PortKindName(p.kind) + " " + p.maker + "|" + p.model + "|" + p.serial;
}

std::vector<std::string> Lines(const std::vector<port::FoundPort>& found) {
  std::vector<std::string> lines;
  for (const auto& p : found) lines.push_back(Line(p));
  return lines;
}

// A machine with one of everything that discovery tells apart.
struct Machine {
  Machine() {
    // An FTDI adapter: by-id link and sysfs, whose product keeps its blanks.
    tree.Node("ttyUSB0");
    ftdi_link = tree.ById("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0");
    tree.UsbDevice("ttyUSB0", 2, "FTDI", "FT232R USB UART", "A50285BI");
    // A by-id link without sysfs: what the name says.
    tree.Node("ttyUSB2");
    tree.ById("usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0", "ttyUSB2");
    // A node with neither.
    tree.Node("ttyUSB10");
    // A CDC-ACM device, its USB device one folder above the tty's.
    tree.Node("ttyACM0");
    tree.UsbDevice("ttyACM0", 1, "Arduino (www.arduino.cc)", "Arduino Uno", "75833353035351E0D1B1");
    // A by-id link whose device is gone.
    tree.ById("usb-Gone_Adapter_123-if00-port0", "ttyUSB7");
    // UARTs: a 16550A, an empty slot, a slot without a device, one known
    // by its I/O port only, and one without its node.
    tree.Uart(0, "4", "0x3F8");
    tree.Uart(1, "0", "0x2F8");
    tree.Uart(2, "4", "0x3E8", false);
    tree.Uart(3, "", "0x2E8");
    tree.Uart(4, "", "0");
    tree.Uart(12, "4", "0x1000");
    fs::remove(tree.Dev() / "ttyS12");
  }
  FakePortTree tree;
  std::string ftdi_link;
};

TEST(PortDiscovery, FindsEachPortOnceWithWhatItIs) {
  Machine m;
  const auto found = port::DiscoverPorts(m.tree.Roots());
  EXPECT_EQ(Lines(found),
            (std::vector<std::string>{
                "ttyACM0 - acm Arduino (www.arduino.cc)|Arduino Uno|75833353035351E0D1B1",
                "ttyUSB0 usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 usb "
                "FTDI|FT232R USB UART|A50285BI",
                "ttyUSB2 usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0 usb "
                "Prolific|Technology Inc. USB-Serial Controller|",
                "ttyUSB10 - usb ||",
                "ttyS0 - uart ||",
                "ttyS3 - uart ||",
            }));
  // A port with a by-id link is opened by it: the name stays when the
  // adapter comes back under another node.
  ASSERT_GE(found.size(), 2u);
  EXPECT_EQ(found[1].stable_path, m.ftdi_link);
  EXPECT_EQ(found[1].path, (m.tree.Dev() / "ttyUSB0").string());
  EXPECT_EQ(found[0].stable_path, found[0].path);
}

TEST(PortDiscovery, NoFoldersNoPorts) {
  EXPECT_TRUE(port::DiscoverPorts({"/nonexistent/dev", "/nonexistent/sys"}).empty());
}

TEST(PortDiscovery, TheEnvironmentPointsDiscoveryElsewhere) {
  using testing_support::ScopedEnv;
  {
    ScopedEnv dev("DATALOGGER_DEV_ROOT", "/tmp/fake/dev");
    ScopedEnv sys("DATALOGGER_SYS_ROOT", "/tmp/fake/sys");
    const auto roots = port::DiscoveryRootsFromEnvironment();
    EXPECT_EQ(roots.dev, fs::path("/tmp/fake/dev"));
    EXPECT_EQ(roots.sys, fs::path("/tmp/fake/sys"));
  }
  ScopedEnv dev("DATALOGGER_DEV_ROOT", "");
  ScopedEnv sys("DATALOGGER_SYS_ROOT", nullptr);
  const auto roots = port::DiscoveryRootsFromEnvironment();
  EXPECT_EQ(roots.dev, fs::path("/dev"));
  EXPECT_EQ(roots.sys, fs::path("/sys"));
}

TEST(PortDiscovery, ByIdNamesGiveMakerModelAndSerial) {
  struct Case {
    const char* name;
    const char* maker;
    const char* model;
    const char* serial;
  };
  for (const Case& c : {
           Case{"usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "FTDI", "FT232R USB UART",
                "A50285BI"},
           Case{"usb-1a86_USB_Serial-if00-port0", "1a86", "USB Serial", ""},
           Case{"usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0", "Silicon",
                "Labs CP2102 USB to UART Bridge Controller", "0001"},
           // A last word without a digit is no serial number.
           Case{"usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0", "Prolific",
                "Technology Inc. USB-Serial Controller", ""},
           Case{"usb-Arduino__www.arduino.cc__0043_7583-if00", "Arduino", "www.arduino.cc 0043",
                "7583"},
           Case{"usb-Maker_Model", "Maker", "Model", ""},
           Case{"usb-Single", "", "Single", ""},
           // An "-if" that is no interface suffix stays part of the name.
           Case{"usb-Acme_Serial-ifx_1234", "Acme", "Serial-ifx", "1234"},
           Case{"", "", "", ""},
       }) {
    const port::ByIdParts parts = port::ParseByIdName(c.name);
    EXPECT_EQ(parts.maker, c.maker) << c.name;
    EXPECT_EQ(parts.model, c.model) << c.name;
    EXPECT_EQ(parts.serial, c.serial) << c.name;
  }
}

TEST(PortDiscovery, LabelsSayWhatAPortIs) {
  struct Case {
    port::FoundPort port;
    const char* label;
  };
  const auto with = [](port::PortKind kind, std::string maker, std::string model,
                       std::string serial) {
    port::FoundPort p;
    p.kind = kind;
    p.maker = std::move(maker);
    p.model = std::move(model);
    p.serial = std::move(serial);
    return p;
  };
  for (const Case& c : {
           Case{with(port::PortKind::usb, "FTDI", "FT232R USB UART", "A50285BI"),
                "FTDI FT232R USB UART (A50285BI)"},
           Case{with(port::PortKind::usb, "", "USB Serial", ""), "USB Serial"},
           Case{with(port::PortKind::usb, "", "", ""), "USB serial adapter"},
           Case{with(port::PortKind::acm, "", "", "77"), "USB serial device (ACM) (77)"},
           Case{with(port::PortKind::uart, "", "", ""), "serial port (UART)"},
       })
    EXPECT_EQ(port::PortLabel(c.port), c.label);
}

TEST(PortDiscovery, NamesLinkedToAPortLeadToItsNodeOrItsById) {
  Machine m;
  const auto found = port::DiscoverPorts(m.tree.Roots());
  ASSERT_GE(found.size(), 2u);
  const port::FoundPort& ftdi = found[1];
  const fs::path folder = m.tree.Dev().parent_path() / "ports";
  fs::create_directories(folder);
  fs::create_symlink(ftdi.stable_path, folder / "com5");
  fs::create_symlink(ftdi.path, folder / "com2");
  fs::create_symlink(found[0].path, folder / "com3");
  fs::create_symlink("/dev/nowhere", folder / "com4");
  const port::PortNameMap names(folder);
  EXPECT_EQ(port::NamesLinkedTo(names, ftdi), (std::vector<std::string>{"com2", "com5"}));
  EXPECT_EQ(port::NamesLinkedTo(names, found[0]), std::vector<std::string>{"com3"});
  EXPECT_TRUE(port::NamesLinkedTo(names, found[4]).empty());
}

}  // namespace
