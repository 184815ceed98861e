// Devices on the bus: search, selection, one-wire sensors, service readouts.
#include "app/device_records.h"
#include "app/form.h"
#include "app/form_impl.h"
#include "bus/device_entry.h"
#include "bus/device_search.h"
#include "bus/search_reply.h"
#include "bus/sensor_code.h"
#include "bus/sensor_search.h"
#include "link/command_table.h"

namespace app {
namespace {

constexpr const char* kNoReply = "-------";  // Label20 after a short reply

}  // namespace

void TForm1::Button20Click(TObject*) {
  // The search runs as described all the same; its empty reply then clears
  // the list.
  impl_->TellPortNotOpen();
  const devlink::CommandRow& search_command = devlink::Command("B");
  impl_->ShowSent(bus::RequestDeviceSearch(impl_->link_));
  impl_->StartDeferredRead(search_command.reply_length, search_command.wait_ms);
  impl_->deferred_.SearchPending = true;
}

void TForm1::Timer3Timer(TObject*) {
  std::array<std::uint8_t, bus::kSearchReplyLength + 1> reply{};
  const std::uint32_t expected =
      std::min<std::uint32_t>(impl_->deferred_.ExpectedLength, bus::kSearchReplyLength);
  const std::uint32_t received = impl_->ReadReply(std::span(reply).first(expected));
  Timer3.SetEnabled(false);
  // Taken now, so that whatever follows (a message box, an error) leaves no
  // search pending for the next deferred reply.
  const bool search_reply = impl_->deferred_.SearchPending;
  impl_->deferred_.SearchPending = false;

  const auto got = std::span<const std::uint8_t>(reply).first(received);
  Label20.Caption = received == expected ? bus::ReplyText(got) : kNoReply;
  if (!search_reply) {
    if (received == 0) impl_->ShowOutcome(devlink::ReplyOutcome(impl_->link_, received, expected));
    return;
  }
  impl_->ShowSearch(bus::DeviceSearchOf(impl_->link_, got));
}

void TForm1::Impl::ShowSearch(const bus::TDeviceSearch& found) {
  // Silence is no error for a search, but a line that went under it is.
  if (found.Status == devlink::Outcome::line_gone) ShowOutcome(found.Status);
  form_.ComboBox1.Items = found.Entries;
  form_.ComboBox1.ItemIndex = -1;
  if (form_.ComboBox1.Items.empty()) {
    // Nobody answered: no error, but no device is current on screen either.
    form_.ComboBox1.SetText(startup::kNoEntry);
    ClearDeviceRecords();
    return;
  }
  form_.ComboBox1.SetText(form_.ComboBox1.Items.back());
  // The search reads the last entry's records whatever its kind.
  const auto address = bus::EntryAddress(form_.ComboBox1.Text());
  if (!address) {
    ShowMessage(msg::kErrorAddress);
    return;
  }
  form_.TDR_adr.SetText(std::to_string(*address));
  ReadDeviceRecords();
}

void TForm1::ComboBox1Change(TObject*) {
  // Only the first 8 characters are the entry; a shorter text has no
  // address and is refused like a bad one.
  const std::string entry = ComboBox1.Text().substr(0, bus::kEntryLength);
  const auto address = bus::EntryAddress(entry);
  if (!address) {
    impl_->ShowMessage(msg::kErrorAddress);
    return;
  }
  TDR_adr.SetText(std::to_string(*address));
  if (bus::SetsAddressOnly(entry)) return;
  impl_->ReadDeviceRecords();
}

void TForm1::Impl::ReadDeviceRecords() {
  const DeviceRecords records = app::ReadDeviceRecords(link_);
  TakeProbeRecord(records.probe);
  TakeLoggerConfig(records.config);
  TakeLoggerState(records.state);
  for (const std::string& box : DeviceRecordBoxes(records, link_.Address(), port_name_))
    ShowMessage(box);
  if (!form_.memory.Items.empty()) form_.memory.Select(0);
}

void TForm1::Impl::ClearDeviceRecords() {
  ClearProbeRecord();
  ClearLoggerRecords();
  ListSensorCodes({});
  form_.onewire.ItemIndex = -1;
  form_.onewire.SetText(startup::kNoEntry);
}

void TForm1::search1wire1Click(TObject*) {
  const bus::TSensorSearch found = bus::SearchSensors(impl_->link_, bus::kMaxSensorCodes);
  impl_->ShowCounts(found.Counts);
  // The lists change once the device has answered: a dead line leaves the
  // last search's results in place.
  const bool answered = found.Status == devlink::Outcome::ok;
  if (!answered && found.Codes.empty()) {
    impl_->ShowOutcome(found.Status);
    return;
  }

  impl_->ListSensorCodes(found.Codes);
  if (!answered) impl_->ShowOutcome(found.Status);
  if (found.AtLimit) impl_->ShowMessage(msg::SensorSearchLimit(bus::kMaxSensorCodes));
}

void TForm1::Impl::ListSensorCodes(const std::vector<std::string>& codes) {
  form_.onewire.Items.clear();
  for (auto& assignment : form_.dl_1wch) assignment->Items.clear();
  for (const std::string& code : codes) {
    if (form_.onewire.Text() == startup::kNoEntry) form_.onewire.SetText(code);
    form_.onewire.Items.push_back(code);
    const std::string fragment(bus::SerialFragment(code));
    switch (bus::FamilyOf(code)) {
      case bus::SensorFamily::temperature:
        for (int k = 0; k < 8; ++k) form_.dl_1wch[k]->Items.push_back(fragment);
        break;
      case bus::SensorFamily::pressure:
        for (int k = 8; k < 16; ++k) form_.dl_1wch[k]->Items.push_back(fragment);
        break;
      case bus::SensorFamily::other: break;
    }
  }
}

void TForm1::Impl::RequestReadout(std::string_view letters) {
  const devlink::CommandRow& command = devlink::Command(letters);
  PlainSend(Frame(letters));
  StartDeferredRead(command.reply_length, command.wait_ms);
  link_.PurgeReceive();
}

void TForm1::Button19Click(TObject*) { impl_->RequestReadout("RF"); }
void TForm1::version1Click(TObject*) { impl_->RequestReadout("W"); }
void TForm1::ChannelCFG1Click(TObject*) { impl_->RequestReadout("RH"); }

}  // namespace app
