// The flash readout into the measurement file.
#include <algorithm>

#include "app/form.h"
#include "logger/flash_readout.h"
#include "logger/measurement_export.h"

namespace app {
namespace {

constexpr const char* kNoSeriesSelected = "no series selected - read the data logger state first";
constexpr const char* kCannotCreateFile = "cannot create the file ";

// The message that ends a readout; none when it ran out of sectors.
const char* EndMessage(logger::ReadoutStatus status) {
  switch (status) {
    case logger::ReadoutStatus::success: return msg::kReadSuccessful;
    case logger::ReadoutStatus::no_end_mark:
    case logger::ReadoutStatus::cancelled: return nullptr;
    default: return msg::kReadError;
  }
}

}  // namespace

void TForm1::read_flashClick(TObject*) {
  last_readout_.reset();
  const int selected = memory.ItemIndex;
  if (selected < 0 || static_cast<std::size_t>(selected) >= series_.size()) {
    ShowMessage(kNoSeriesSelected);
    return;
  }
  const logger::TRecordedSeries series = series_[static_cast<std::size_t>(selected)];
  const std::string name = logger::MeasurementFileName(ComboBox1.Text(), clock_.LocalNow());
  Status.Panels[2] = name;
  logger::TMeasurementExport file(switch_mois_eps.Tag == 0 ? logger::DisplayMode::moisture
                                                           : logger::DisplayMode::permittivity);
  if (!file.Open(name)) {
    // Nothing is asked of the logger when its data has nowhere to go.
    ShowMessage(kCannotCreateFile + name);
    return;
  }
  last_measurement_file_ = name;
  BarProgress.MaxValue = static_cast<int>(series.BlockCount) + 1;
  BarProgress.Progress = 0;
  // From the series' first sector on, through the newer series, to the end mark.
  last_readout_ = logger::ReadFlash(link_, {series.FirstSector, 0, logger::kSectorCount}, file,
                                    ReadoutHooks());
  const char* end = EndMessage(last_readout_->Status);
  if (end != nullptr) ShowMessage(end);
  BarProgress.Progress = 0;
  if (!file.Close() && end == nullptr) ShowMessage(msg::kReadError);
}

logger::TReadoutHooks TForm1::ReadoutHooks() {
  logger::TReadoutHooks hooks;
  hooks.opened = [this](std::uint32_t sent) { ShowSent(sent); };
  hooks.block = [this](logger::TBlockAddress at) {
    BarProgress.Progress = std::min(BarProgress.Progress + 1, BarProgress.MaxValue);
    services_.Repaint(BarProgress);
    Progress("block", BarProgress.Progress, BarProgress.MaxValue);
    Label20.Caption = logger::BlockRequestText(at);
    services_.Repaint(Label20);
  };
  hooks.replied = [this](std::uint32_t received) { ShowReceived(received); };
  return hooks;
}

void TForm1::switch_mois_epsClick(TObject*) {
  if (switch_mois_eps.Tag == 0) {
    switch_mois_eps.Tag = 1;
    switch_mois_eps.Caption = "Eps";
  } else {
    switch_mois_eps.Tag = 0;
    switch_mois_eps.Caption = "M";
  }
}

}  // namespace app
