// The port menu beyond com1 to com8: the serial ports found on the machine
// and "Other...", each opening its device as the menu's com items do.
#include <algorithm>
#include <filesystem>

#include "app/form.h"

namespace app {
namespace {

constexpr const char* kOtherPortPrompt = "Device path of the serial port:";
constexpr const char* kOtherPortStart = "/dev/";
constexpr const char* kFoundItemPrefix = "port_";

// The sizes are compared as well as the ports, and order counts: the same ports in another order
// make FindPorts rebuild the menu.
bool SamePorts(const std::vector<TForm1::FoundPortItem>& items,
               const std::vector<port::FoundPort>& found) {
  return std::equal(items.begin(), items.end(), found.begin(), found.end(),
                    [](const TForm1::FoundPortItem& item, const port::FoundPort& port) {
                      return item.port == port;
                    });
}

}  // namespace

TNotifyEvent TForm1::RunsThroughEvents(void (TForm1::*handler)(TObject*)) {
  return [this, handler](TObject* sender) { RunEvent([&] { (this->*handler)(sender); }); };
}

void TForm1::AddOtherPortItem() {
  OtherPort1.RadioItem = true;
  OtherPort1.Parent = &ComPort1;
  OtherPort1.Hint = "any device path";
  OtherPort1.OnClick = RunsThroughEvents(&TForm1::OtherPortClick);
  // FindPorts later looks for this entry to insert the found ports above it.
  ComPort1.Children.push_back(&OtherPort1);
  by_name_.emplace(OtherPort1.Name(), &OtherPort1);
}

void TForm1::FindPorts() {
  std::vector<port::FoundPort> found = port::DiscoverPorts(options_.port_search);
  if (SamePorts(found_ports_, found)) return;

  // The check mark stays with the device in use; one that is gone is kept
  // by "Other...".
  std::string checked;
  for (const FoundPortItem& old : found_ports_) {
    if (old.item->Checked) checked = old.port.stable_path;
    // The name map and the menu hold bare pointers to the item, so it leaves both before
    // found_ports_.clear() destroys it.
    by_name_.erase(old.item->Name());
    std::erase(ComPort1.Children, old.item.get());
  }
  found_ports_.clear();
  auto before_other = std::find(ComPort1.Children.begin(), ComPort1.Children.end(), &OtherPort1);
  for (port::FoundPort& port : found) {
    const std::string node = std::filesystem::path(port.path).filename().string();
    auto item = std::make_unique<TMenuItem>(kFoundItemPrefix + node,
                                            port.path + "  " + port::PortLabel(port));
    item->RadioItem = true;
    item->Parent = &ComPort1;
    item->Hint = port.stable_path;
    // Compared by stable_path, so a device that returns under another path keeps its mark.
    item->Checked = !checked.empty() && port.stable_path == checked;
    item->OnClick = RunsThroughEvents(&TForm1::FoundPortClick);
    // Emptied once the mark is placed: one item at most gets it, and text left after the loop
    // means the device is gone.
    if (item->Checked) checked.clear();
    by_name_.emplace(item->Name(), item.get());
    // insert returns the new item's position and next steps back onto "Other...", so ports A and B
    // end up as A, B, "Other...".
    before_other = std::next(ComPort1.Children.insert(before_other, item.get()));
    // The moves come last because the item's caption and hint are read from port. The pointer in
    // the menu stays valid, as only ownership moves.
    found_ports_.push_back({std::move(item), std::move(port)});
  }
  if (!checked.empty()) {
    other_device_ = checked;
    OtherPort1.SetChecked(true);
  }
  ++found_generation_;
}

std::string TForm1::PortItemDevice(const TMenuItem& item) const {
  if (&item == &OtherPort1) return other_device_;
  for (const FoundPortItem& found : found_ports_)
    if (found.item.get() == &item) return found.port.stable_path;
  // A com item is known by its Tag: 5 gives "COM5", which port_names turns into a device path.
  return options_.port_names.DevicePath("COM" + std::to_string(item.Tag));
}

std::string TForm1::PortOfItem(const TMenuItem& item) const {
  for (const auto& entry : com)
    if (entry.get() == &item) return "COM" + std::to_string(item.Tag);  // through the ports folder
  return PortItemDevice(item);
}

void TForm1::StartWithPort(const std::string& item_name, const std::string& device) {
  TMenuItem* item = nullptr;
  // A com item matched by name wins over a found port matched by device; failing both, "Other..."
  // takes the device. Nothing is opened here, only startup_device is set.
  for (const auto& entry : com)
    if (entry->Name() == item_name) item = entry.get();
  for (const FoundPortItem& found : found_ports_)
    if (item == nullptr && found.port.stable_path == device) item = found.item.get();
  if (item == nullptr) {
    other_device_ = device;
    item = &OtherPort1;
  }
  item->SetChecked(true);
  options_.startup_device = PortOfItem(*item);
}

void TForm1::FoundPortClick(TObject* Sender) {
  auto* item = static_cast<TMenuItem*>(Sender);
  ChoosePort(*item, PortItemDevice(*item));
}

void TForm1::OtherPortClick(TObject*) {
  const std::optional<std::string> path =
      services_.AskText(kOtherPortPrompt, other_device_.empty() ? kOtherPortStart : other_device_);
  // Cancelled, or nothing typed: the port in use stays.
  if (!path || path->empty()) return;
  // Kept even if the open fails, so the next prompt starts from this path.
  other_device_ = *path;
  ChoosePort(OtherPort1, other_device_);
}

}  // namespace app
