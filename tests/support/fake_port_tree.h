// A fake /dev and /sys in a temporary folder, with the entries that port
// discovery reads: device nodes (plain files), by-id links, the sysfs tty
// folders and the USB devices above them.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "port/port_discovery.h"

namespace testing_support {

class FakePortTree {
 public:
  FakePortTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "port-tree-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    root_ = pattern;
    std::filesystem::create_directories(Dev());
    std::filesystem::create_directories(Sys() / "class" / "tty");
  }
  ~FakePortTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  FakePortTree(const FakePortTree&) = delete;
  FakePortTree& operator=(const FakePortTree&) = delete;

  std::filesystem::path Dev() const { return root_ / "dev"; }
  std::filesystem::path Sys() const { return root_ / "sys"; }
  port::DiscoveryRoots Roots() const { return {Dev(), Sys()}; }

  // A device node /dev/<node>.
  std::string Node(const std::string& node) const {
    Write(Dev() / node, "");
    return (Dev() / node).string();
  }
  // /dev/serial/by-id/<name> -> ../../<node>; returns the link's path.
  std::string ById(const std::string& name, const std::string& node) const {
    const auto folder = Dev() / "serial" / "by-id";
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(std::filesystem::path("../..") / node, folder / name);
    return (folder / name).string();
  }
  // The USB device of an adapter in sysfs, with its tty `levels` folders
  // below it (2 for ttyUSB: interface/ttyUSB0; 1 for ttyACM: interface).
  void UsbDevice(const std::string& node, int levels, const std::string& maker,
                 const std::string& product, const std::string& serial) const {
    const auto usb = Sys() / "devices" / "pci0000:00" / "usb1" / ("1-" + node);
    auto device = usb / (("1-" + node) + ":1.0");
    if (levels == 2) device /= node;
    std::filesystem::create_directories(device);
    if (!maker.empty()) Write(usb / "manufacturer", maker + "\n");
    if (!product.empty()) Write(usb / "product", product + "\n");
    if (!serial.empty()) Write(usb / "serial", serial + "\n");
    TtyDevice(node, device);
  }
  // /sys/class/tty/ttyS<n> with a device and the attributes given ("" for
  // none), and its node.
  void Uart(int n, const std::string& type, const std::string& port_address,
            bool with_device = true) const {
    const std::string node = "ttyS" + std::to_string(n);
    const auto tty = Sys() / "class" / "tty" / node;
    std::filesystem::create_directories(tty);
    if (with_device) std::filesystem::create_directories(tty / "device");
    if (!type.empty()) Write(tty / "type", type + "\n");
    if (!port_address.empty()) Write(tty / "port", port_address + "\n");
    Node(node);
  }

 private:
  static void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  void TtyDevice(const std::string& node, const std::filesystem::path& device) const {
    const auto tty = Sys() / "class" / "tty" / node;
    std::filesystem::create_directories(tty);
    std::filesystem::create_symlink(std::filesystem::relative(device, tty), tty / "device");
  }

  std::filesystem::path root_;
};

}  // namespace testing_support
