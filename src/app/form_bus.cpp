// Devices on the bus: search, selection, one-wire sensors, service readouts.
#include "app/device_records.h"
#include "app/form.h"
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
  TellPortNotOpen();
  const devlink::CommandRow& search_command = devlink::Command("B");
  ShowSent(bus::RequestDeviceSearch(link_));
  StartDeferredRead(search_command.reply_length, search_command.wait_ms);
  deferred_.SearchPending = true;
}

void TForm1::Timer3Timer(TObject*) {
  std::array<std::uint8_t, bus::kSearchReplyLength + 1> reply{};
  const std::uint32_t expected =
      std::min<std::uint32_t>(deferred_.ExpectedLength, bus::kSearchReplyLength);
  const std::uint32_t received = ReadReply(std::span(reply).first(expected));
  Timer3.SetEnabled(false);
  // Taken now, so that whatever follows (a message box, an error) leaves no
  // search pending for the next deferred reply.
  const bool search_reply = deferred_.SearchPending;
  deferred_.SearchPending = false;

  const auto got = std::span<const std::uint8_t>(reply).first(received);
  Label20.Caption = received == expected ? bus::ReplyText(got) : kNoReply;
  if (!search_reply) {
    if (received == 0) ShowOutcome(devlink::ReplyOutcome(link_, received, expected));
    return;
  }
  ShowSearch(bus::DeviceSearchOf(link_, got));
}

void TForm1::ShowSearch(const bus::TDeviceSearch& search) {
  // Silence is no error for a search, but a line that went under it is.
  if (search.Status == devlink::Outcome::line_gone) ShowOutcome(search.Status);
  ComboBox1.Items = search.Entries;
  ComboBox1.ItemIndex = -1;
  if (ComboBox1.Items.empty()) {
    // Nobody answered: no error, but no device is current on screen either.
    ComboBox1.SetText(startup::kNoEntry);
    ClearDeviceRecords();
    return;
  }
  ComboBox1.SetText(ComboBox1.Items.back());
  // The search reads the last entry's records whatever its kind.
  const auto address = bus::EntryAddress(ComboBox1.Text());
  if (!address) {
    ShowMessage(msg::kErrorAddress);
    return;
  }
  TDR_adr.SetText(std::to_string(*address));
  ReadDeviceRecords();
}

void TForm1::ComboBox1Change(TObject*) {
  // Only the first 8 characters are the entry; a shorter text has no
  // address and is refused like a bad one.
  const std::string entry = ComboBox1.Text().substr(0, bus::kEntryLength);
  const auto address = bus::EntryAddress(entry);
  if (!address) {
    ShowMessage(msg::kErrorAddress);
    return;
  }
  TDR_adr.SetText(std::to_string(*address));
  if (bus::SetsAddressOnly(entry)) return;
  ReadDeviceRecords();
}

void TForm1::ReadDeviceRecords() {
  const DeviceRecords records = app::ReadDeviceRecords(link_);
  TakeProbeRecord(records.probe);
  TakeLoggerConfig(records.config);
  TakeLoggerState(records.state);
  for (const std::string& box : DeviceRecordBoxes(records, link_.Address(), port_name_))
    ShowMessage(box);
  if (!memory.Items.empty()) memory.Select(0);
}

void TForm1::ClearDeviceRecords() {
  ClearProbeRecord();
  ClearLoggerRecords();
  ListSensorCodes({});
  onewire.ItemIndex = -1;
  onewire.SetText(startup::kNoEntry);
}

void TForm1::search1wire1Click(TObject*) {
  const bus::TSensorSearch found = bus::SearchSensors(link_, bus::kMaxSensorCodes);
  ShowCounts(found.Counts);
  // The lists change once the device has answered: a dead line leaves the
  // last search's results in place.
  const bool answered = found.Status == devlink::Outcome::ok;
  if (!answered && found.Codes.empty()) {
    ShowOutcome(found.Status);
    return;
  }

  ListSensorCodes(found.Codes);
  if (!answered) ShowOutcome(found.Status);
  if (found.AtLimit) ShowMessage(msg::SensorSearchLimit(bus::kMaxSensorCodes));
}

void TForm1::ListSensorCodes(const std::vector<std::string>& codes) {
  onewire.Items.clear();
  for (auto& assignment : dl_1wch) assignment->Items.clear();
  for (const std::string& code : codes) {
    if (onewire.Text() == startup::kNoEntry) onewire.SetText(code);
    onewire.Items.push_back(code);
    const std::string fragment(bus::SerialFragment(code));
    switch (bus::FamilyOf(code)) {
      case bus::SensorFamily::temperature:
        for (int k = 0; k < 8; ++k) dl_1wch[k]->Items.push_back(fragment);
        break;
      case bus::SensorFamily::pressure:
        for (int k = 8; k < 16; ++k) dl_1wch[k]->Items.push_back(fragment);
        break;
      case bus::SensorFamily::other: break;
    }
  }
}

void TForm1::RequestReadout(std::string_view letters) {
  const devlink::CommandRow& command = devlink::Command(letters);
  PlainSend(Frame(letters));
  StartDeferredRead(command.reply_length, command.wait_ms);
  link_.PurgeReceive();
}

void TForm1::Button19Click(TObject*) { RequestReadout("RF"); }
void TForm1::version1Click(TObject*) { RequestReadout("W"); }
void TForm1::ChannelCFG1Click(TObject*) { RequestReadout("RH"); }

}  // namespace app
