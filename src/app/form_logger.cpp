// The logger's clock, state and configuration commands.
#include <algorithm>

#include "app/convert.h"
#include "app/form.h"
#include "link/command_table.h"
#include "logger/clock.h"
#include "logger/logger_config.h"
#include "logger/logger_messages.h"
#include "logger/logger_state.h"

namespace app {
namespace {

// What of the receive buffer a reply filled: a short reply is never decoded.
std::span<const std::uint8_t> Received(std::span<const std::uint8_t> reply,
                                       std::uint32_t received) {
  return reply.first(std::min<std::size_t>(received, reply.size()));
}

void SetAll(TCheckListBox& list, bool ticked) { list.Checked.fill(ticked); }

}  // namespace

void TForm1::ReadDataTime2Click(TObject*) {
  const devlink::CommandSpec& command = devlink::Command("DT");
  // The clock read stores its read count as the expected length of the
  // deferred reply too; a deferred read still pending then takes 8 bytes.
  deferred_.ExpectedLength = command.reply_length;
  std::array<std::uint8_t, logger::kClockWireLength> reply{};
  const std::uint32_t received = TimedRead("DT", reply);
  logger::SecondsSince2000 count = 0;
  if (received == reply.size()) {
    const auto value = logger::ClockFromWire(reply);
    if (!value) return;  // a bad digit leaves the label as it was
    count = *value;
  } else {
    Label20.Caption = "-------";
  }
  Label5.Caption = logger::DeviceTimeToText(count);
}

void TForm1::SetDataTime2Click(TObject*) {
  const port::LocalDateTime now = clock_.LocalNow();
  const auto count = logger::LocalTimeToDevice(now);
  if (!count) {
    ShowMessage(logger::msg::kClockOutsideCount);
    return;
  }
  Label5.Caption = logger::DateText(now);
  PlainSend(Frame("DP", logger::ClockToWire(*count)));
}

void TForm1::read_infoClick(TObject*) {
  const std::uint32_t received = TimedRead("DI", receive_buffer_);
  DecodeLoggerState(receive_buffer_, received);
  if (!memory.Items.empty()) memory.Select(0);
}

void TForm1::memoryChange(TObject*) {}

void TForm1::read_dl_cfgClick(TObject*) {
  const std::uint32_t received = TimedRead("DR", receive_buffer_);
  DecodeLoggerConfig(receive_buffer_, received);
}

void TForm1::send_dl_cfgClick(TObject*) {
  if (!services_.Confirm(msg::kAreYouSure, "DA1.0")) return;
  const auto frame = EncodeLoggerConfig();
  if (!frame) return;
  PlainSend(*frame);
}

void TForm1::sS1Click(TObject*) { SetAll(*CH[1], true); }
void TForm1::sS2Click(TObject*) { SetAll(*CH[2], true); }
void TForm1::sS3Click(TObject*) { SetAll(*CH[3], true); }
void TForm1::sS4Click(TObject*) { SetAll(*CH[4], true); }
void TForm1::sS5Click(TObject*) { SetAll(*CH[5], true); }
void TForm1::cS1Click(TObject*) { SetAll(*CH[1], false); }
void TForm1::cS2Click(TObject*) { SetAll(*CH[2], false); }
void TForm1::cS3Click(TObject*) { SetAll(*CH[3], false); }
void TForm1::cS4Click(TObject*) { SetAll(*CH[4], false); }
void TForm1::cS5Click(TObject*) { SetAll(*CH[5], false); }

void TForm1::start_dlClick(TObject*) { PlainSend(Frame("DB")); }

void TForm1::stop_dlClick(TObject*) { PlainSend(Frame("DF")); }

bool TForm1::DecodeLoggerState(std::span<const std::uint8_t> reply, std::uint32_t received) {
  const auto state = logger::ParseLoggerStateReply(Received(reply, received));
  if (!state) {
    ShowMessage(msg::kMemoryError);
    return false;
  }
  Label47.Caption = state->Running() ? "data logger running" : "data logger stop";
  Label40.Caption = std::to_string(state->MeasurementNumber);
  Label46.Caption = std::to_string(state->SecondCounter);
  series_ = logger::WalkSectorTable(state->Sectors);
  memory.Items.clear();
  memory.ItemIndex = -1;
  memory.SetText("empty");
  for (const auto& s : series_) memory.Items.push_back(s.ListText);
  if (!series_.empty()) memory.SetText(series_.front().ListText);
  return true;
}

bool TForm1::DecodeLoggerConfig(std::span<const std::uint8_t> reply, std::uint32_t received) {
  const auto config = logger::ParseLoggerConfigReply(Received(reply, received));
  if (!config) {
    ShowMessage(msg::kMemoryError);
    return false;
  }
  logger_config_ = config->Image;
  for (std::size_t i = 0; i < logger::kChannelMaskCount; ++i)
    CH[i]->SetMask(logger_config_.Bytes[i]);
  DLparameters.SetCell(1, 1, std::to_string(logger::GetParameter(
                                 logger_config_, logger::ConfigParameter::offs)));
  DLparameters.SetCell(2, 1, std::to_string(logger::GetParameter(
                                 logger_config_, logger::ConfigParameter::divs)));
  for (std::size_t k = 0; k < logger::kSerialNumberCount; ++k)
    dl_1wch[k]->SetText(config->Serials[k]);
  return true;
}

std::optional<devlink::TCommandFrame> TForm1::EncodeLoggerConfig() {
  // Built on a copy: the held image changes only when the whole frame could
  // be built.
  logger::TLoggerConfigImage image = logger_config_;
  for (std::size_t i = 0; i < logger::kChannelMaskCount; ++i) image.Bytes[i] = CH[i]->Mask();
  for (const auto& [parameter, col] : {std::pair{logger::ConfigParameter::offs, 1},
                                       std::pair{logger::ConfigParameter::divs, 2}}) {
    const std::int32_t value = StrToInt(DLparameters.Cell(col, 1));
    if (const auto error = logger::ParameterRangeError(parameter, value)) {
      ShowMessage(*error);
      return std::nullopt;
    }
    logger::SetParameter(image, parameter, static_cast<std::uint16_t>(value));
  }
  logger::SerialNumbers serials;
  for (std::size_t k = 0; k < logger::kSerialNumberCount; ++k) serials[k] = dl_1wch[k]->Text();
  logger_config_ = image;
  return Frame("DS", logger::BuildLoggerConfigPayload(image, serials));
}

}  // namespace app
