// The logger's clock, state and configuration commands.
#include <utility>

#include "app/convert.h"
#include "app/form.h"
#include "app/form_impl.h"
#include "link/command_table.h"
#include "logger/clock.h"
#include "logger/clock_drift.h"
#include "logger/clock_exchange.h"
#include "logger/logger_config.h"
#include "logger/logger_messages.h"
#include "logger/logger_reads.h"
#include "logger/logger_state.h"

namespace app {
namespace {

void SetAll(TCheckListBox& list, bool ticked) { list.Checked.fill(ticked); }

}  // namespace

void TForm1::ReadDataTime2Click(TObject*) {
  // The clock read stores its read count as the expected length of the
  // deferred reply too; a deferred read still pending then takes 8 bytes.
  impl_->deferred_.ExpectedLength = devlink::Command("DT").reply_length;
  const logger::TClockRead read = logger::ReadClock(impl_->link_);
  impl_->ShowCounts(read.Counts);
  // Only a time that came is shown; otherwise both labels stay as they were,
  // and a whole reply that fails the digit rule shows nothing at all.
  if (read.Status == devlink::Outcome::garbled_reply) return;
  if (read.Status != devlink::Outcome::ok) {
    Label20.Caption = "-------";
    impl_->ShowOutcome(read.Status);
    return;
  }
  Label5.Caption = logger::DeviceTimeToText(*read.Value);
  const auto drift = logger::ClockDrift(*read.Value, impl_->clock_.LocalNow());
  clock_drift.Caption = drift ? logger::ClockDriftText(*drift) : "";
}

void TForm1::SetDataTime2Click(TObject*) {
  const port::LocalDateTime now = impl_->clock_.LocalNow();
  const logger::TClockSet set = logger::SetClock(impl_->link_, now);
  if (!set.Count) {
    impl_->ShowMessage(logger::msg::kClockOutsideCount);
    return;
  }
  Label5.Caption = logger::DateText(now);
  // Label5 shows the PC's time now, not a reading.
  clock_drift.Caption.clear();
  impl_->ShowSent(set.Sent);
}

void TForm1::read_infoClick(TObject*) {
  const logger::TLoggerStateRead read = logger::ReadLoggerState(impl_->link_);
  impl_->TakeLoggerState(read);
  impl_->ShowOutcome(read.Status);
  if (!memory.Items.empty()) memory.Select(0);
}

// Choosing a series needs no work here; read_flashClick takes memory.ItemIndex when it starts.
void TForm1::memoryChange(TObject*) {}

void TForm1::read_dl_cfgClick(TObject*) {
  const logger::TLoggerConfigRead read = logger::ReadLoggerConfig(impl_->link_);
  impl_->TakeLoggerConfig(read);
  impl_->ShowOutcome(read.Status);
}

void TForm1::send_dl_cfgClick(TObject*) {
  if (!impl_->services_.Confirm(msg::kAreYouSure, "DA1.0")) return;
  const auto frame = impl_->EncodeLoggerConfig();
  if (!frame) return;
  impl_->PlainSend(*frame);
}

// These buttons start at CH[1]. CH[0] also holds a mask byte of the configuration, but has no
// button here.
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

void TForm1::start_dlClick(TObject*) { impl_->PlainSend(impl_->Frame("DB")); }

void TForm1::stop_dlClick(TObject*) { impl_->PlainSend(impl_->Frame("DF")); }

void TForm1::Impl::TakeLoggerState(const logger::TLoggerStateRead& read) {
  ShowCounts(read.Counts);
  const auto& state = read.Value;
  if (!state) return;
  form_.Label47.Caption = state->Running() ? "data logger running" : "data logger stop";
  form_.Label40.Caption = std::to_string(state->MeasurementNumber);
  form_.Label46.Caption = std::to_string(state->SecondCounter);
  series_ = logger::WalkSectorTable(state->Sectors);
  form_.memory.Items.clear();
  form_.memory.ItemIndex = -1;
  form_.memory.SetText(startup::kNoEntry);
  for (const auto& s : series_) form_.memory.Items.push_back(s.ListText);
  if (!series_.empty()) form_.memory.SetText(series_.front().ListText);
}

void TForm1::Impl::TakeLoggerConfig(const logger::TLoggerConfigRead& read) {
  ShowCounts(read.Counts);
  const auto& config = read.Value;
  if (!config) return;
  logger_config_ = config->Image;
  for (std::size_t i = 0; i < logger::kChannelMaskCount; ++i)
    form_.CH[i]->SetMask(logger_config_.Bytes[i]);
  form_.DLparameters.SetCell(
      1, 1, std::to_string(logger::GetParameter(logger_config_, logger::ConfigParameter::offs)));
  form_.DLparameters.SetCell(
      2, 1, std::to_string(logger::GetParameter(logger_config_, logger::ConfigParameter::divs)));
  for (std::size_t k = 0; k < logger::kSerialNumberCount; ++k)
    form_.dl_1wch[k]->SetText(config->Serials[k]);
}

void TForm1::Impl::ClearLoggerRecords() {
  form_.Label47.Caption = startup::kLoggerState;
  form_.Label40.Caption = startup::kMeasurementNumber;
  form_.Label46.Caption = startup::kSecondCounter;
  series_.clear();
  form_.memory.Items.clear();
  form_.memory.ItemIndex = -1;
  form_.memory.SetText(startup::kNoEntry);
  form_.Label5.Caption = logger::DeviceTimeToText(0);
  form_.clock_drift.Caption.clear();
  logger_config_ = {};
  for (auto& list : form_.CH) list->SetMask(0);
  form_.DLparameters.SetCell(1, 1, "");
  form_.DLparameters.SetCell(2, 1, "");
  for (auto& serial : form_.dl_1wch) serial->SetText(startup::kSensorSerial);
}

std::optional<devlink::TCommandFrame> TForm1::Impl::EncodeLoggerConfig() {
  // Built on a copy: the held image changes only when the whole frame could
  // be built.
  logger::TLoggerConfigImage image = logger_config_;
  for (std::size_t i = 0; i < logger::kChannelMaskCount; ++i) image.Bytes[i] = form_.CH[i]->Mask();
  for (const auto& [parameter, col] :
       {std::pair{logger::ConfigParameter::offs, 1}, std::pair{logger::ConfigParameter::divs, 2}}) {
    const std::int32_t value = StrToInt(form_.DLparameters.Cell(col, 1));
    if (const auto error = logger::ParameterRangeError(parameter, value)) {
      ShowMessage(*error);
      return std::nullopt;
    }
    logger::SetParameter(image, parameter, static_cast<std::uint16_t>(value));
  }
  logger::SerialNumbers serials;
  for (std::size_t k = 0; k < logger::kSerialNumberCount; ++k)
    serials[k] = form_.dl_1wch[k]->Text();
  logger_config_ = image;
  return Frame("DS", logger::BuildLoggerConfigPayload(image, serials));
}

}  // namespace app
