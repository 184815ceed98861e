// The port menu beyond com1 to com8: the serial ports found on the machine
// and "Other...", each opening its device as the menu's com items do.
#include <algorithm>
#include <filesystem>

#include "app/form.h"
#include "app/form_impl.h"

namespace app {
namespace {

constexpr const char* kOtherPortPrompt = "Device path of the serial port:";
constexpr const char* kOtherPortStart = "/dev/";
constexpr const char* kFoundItemPrefix = "port_";

// Order counts, and std::equal with four iterators also compares lengths: the same ports in
// another order, or one more or fewer, are a change.
bool SamePorts(const std::vector<TForm1::FoundPortItem>& items,
               const std::vector<port::FoundPort>& found) {
  return std::equal(items.begin(), items.end(), found.begin(), found.end(),
                    [](const TForm1::FoundPortItem& item, const port::FoundPort& port) {
                      return item.port == port;
                    });
}

}  // namespace

// The returned event keeps the Impl pointer and the member pointer by value, so an item can store
// it, but the Impl has to outlive its use.
TNotifyEvent TForm1::Impl::RunsThroughEvents(void (TForm1::*handler)(TObject*)) {
  return [this, handler](TObject* sender) { RunEvent([&] { (form_.*handler)(sender); }); };
}

// Puts the item into by_name_ and into the menu's children, where FindPorts later looks it up as
// the place to insert before.
void TForm1::Impl::AddOtherPortItem() {
  form_.OtherPort1.RadioItem = true;
  form_.OtherPort1.Parent = &form_.ComPort1;
  form_.OtherPort1.Hint = "any device path";
  form_.OtherPort1.OnClick = RunsThroughEvents(&TForm1::OtherPortClick);
  form_.ComPort1.Children.push_back(&form_.OtherPort1);
  by_name_.emplace(form_.OtherPort1.Name(), &form_.OtherPort1);
}

// Rebuilds the found items only when the search result differs from the last one; otherwise the
// items, the check mark and found_generation_ stay as they are.
void TForm1::FindPorts() {
  std::vector<port::FoundPort> found = port::DiscoverPorts(impl_->options_.port_search);
  if (SamePorts(impl_->found_ports_, found)) return;

  // The check mark stays with the device in use; one that is gone is kept
  // by "Other...".
  std::string checked;
  for (const FoundPortItem& old : impl_->found_ports_) {
    if (old.item->Checked) checked = old.port.stable_path;
    // The name table and the menu hold raw pointers to items that found_ports_ owns, so both let
    // go before clear() destroys them.
    impl_->by_name_.erase(old.item->Name());
    std::erase(ComPort1.Children, old.item.get());
  }
  impl_->found_ports_.clear();
  // Found items go in ahead of OtherPort1 in search order. An insert can invalidate iterators, so
  // the loop goes on from the one it returns, one past the new item: A, then B, gives A, B,
  // OtherPort1.
  auto before_other = std::find(ComPort1.Children.begin(), ComPort1.Children.end(), &OtherPort1);
  for (port::FoundPort& port : found) {
    const std::string node = std::filesystem::path(port.path).filename().string();
    auto item = std::make_unique<TMenuItem>(kFoundItemPrefix + node,
                                            port.path + "  " + port::PortLabel(port));
    item->RadioItem = true;
    item->Parent = &ComPort1;
    item->Hint = port.stable_path;
    item->Checked = !checked.empty() && port.stable_path == checked;
    item->OnClick = impl_->RunsThroughEvents(&TForm1::FoundPortClick);
    // Cleared once matched, so a path still left after the loop means that the checked device is
    // gone.
    if (item->Checked) checked.clear();
    impl_->by_name_.emplace(item->Name(), item.get());
    before_other = std::next(ComPort1.Children.insert(before_other, item.get()));
    impl_->found_ports_.push_back({std::move(item), std::move(port)});
  }
  if (!checked.empty()) {
    impl_->other_device_ = checked;
    OtherPort1.SetChecked(true);
  }
  ++impl_->found_generation_;
}

std::string TForm1::PortItemDevice(const TMenuItem& item) const {
  if (&item == &OtherPort1) return impl_->other_device_;
  for (const FoundPortItem& found : impl_->found_ports_)
    if (found.item.get() == &item) return found.port.stable_path;
  return impl_->options_.port_names.DevicePath("COM" + std::to_string(item.Tag));
}

// Com items yield the port name, such as COM5 for Tag 5, so that OpenPort can resolve it and, on
// failure, report its link; other items yield a device path.
std::string TForm1::Impl::PortOfItem(const TMenuItem& item) const {
  for (const auto& entry : form_.com)
    if (entry.get() == &item) return "COM" + std::to_string(item.Tag);  // through the ports folder
  return form_.PortItemDevice(item);
}

// Takes the com item of that name first, then a found port with that stable path, and else
// OtherPort1 with the device stored. It marks the item and sets startup_device, but opens no port
// itself.
void TForm1::StartWithPort(const std::string& item_name, const std::string& device) {
  TMenuItem* item = nullptr;
  for (const auto& entry : com)
    if (entry->Name() == item_name) item = entry.get();
  for (const FoundPortItem& found : impl_->found_ports_)
    if (item == nullptr && found.port.stable_path == device) item = found.item.get();
  if (item == nullptr) {
    impl_->other_device_ = device;
    item = &OtherPort1;
  }
  item->SetChecked(true);
  impl_->options_.startup_device = impl_->PortOfItem(*item);
}

void TForm1::FoundPortClick(TObject* Sender) {
  auto* item = static_cast<TMenuItem*>(Sender);
  impl_->ChoosePort(*item, PortItemDevice(*item));
}

void TForm1::OtherPortClick(TObject*) {
  const std::optional<std::string> path = impl_->services_.AskText(
      kOtherPortPrompt, impl_->other_device_.empty() ? kOtherPortStart : impl_->other_device_);
  // Cancelled, or nothing typed: the port in use stays.
  if (!path || path->empty()) return;
  impl_->other_device_ = *path;
  impl_->ChoosePort(OtherPort1, impl_->other_device_);
}

}  // namespace app
