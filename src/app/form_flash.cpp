// The flash readout into the measurement file.
#include <string>
#include <vector>

#include "app/form.h"
#include "app/form_impl.h"
#include "app/readout_end.h"
#include "logger/flash_readout.h"
#include "logger/readout_file.h"

namespace app {
namespace {

constexpr const char* kNoSeriesSelected = "no series selected - read the data logger state first";

}  // namespace

void TForm1::read_flashClick(TObject*) {
  impl_->last_readout_.reset();
  const int selected = memory.ItemIndex;
  if (selected < 0 || static_cast<std::size_t>(selected) >= impl_->series_.size()) {
    impl_->ShowMessage(kNoSeriesSelected);
    return;
  }
  const logger::TRecordedSeries series = impl_->series_[static_cast<std::size_t>(selected)];
  logger::TReadoutFile file(
      logger::MeasurementFileName(ComboBox1.Text(), impl_->clock_.LocalNow()),
      switch_mois_eps.Tag == 0 ? logger::DisplayMode::moisture : logger::DisplayMode::permittivity);
  if (const auto blocked = file.Open()) {
    // Nothing is asked of the logger when its data has nowhere to go.
    impl_->ShowMessage(CannotCreateText(*blocked));
    return;
  }
  Status.Panels[2] = logger::PartFileName(file.Name());
  BarProgress.MaxValue = static_cast<int>(series.BlockCount) + 1;
  BarProgress.Progress = 0;
  ReadRate.Caption = "";
  CancelRead.Visible = true;
  ReadRate.Visible = true;
  // The file has its name before the message tells of it.
  const logger::TFileReadout done =
      logger::ReadIntoFile(impl_->link_, SeriesRequest(series), file,
                           impl_->ReadoutHooks(series.BlockCount, impl_->clock_.MonotonicUs()));
  impl_->last_readout_ = done.Readout;
  CancelRead.Visible = false;
  ReadRate.Visible = false;
  const logger::TFileEnd& end = done.File;
  impl_->last_measurement_file_ = end.path;
  Status.Panels[2] = FullPath(end.path);
  for (const std::string& text : EndMessages(done, end, impl_->link_)) impl_->ShowMessage(text);
  BarProgress.Progress = 0;
}

logger::TReadoutHooks TForm1::Impl::ReadoutHooks(std::size_t expected_blocks,
                                                 std::int64_t started_us) {
  logger::TReadoutHooks hooks;
  hooks.opened = [this](std::uint32_t sent) { ShowSent(sent); };
  hooks.block =
      [this, gauge = ReadoutGauge(expected_blocks, started_us)](logger::TBlockAddress at) mutable {
        gauge.Step(clock_.MonotonicUs());
        form_.BarProgress.Progress = static_cast<int>(gauge.Value());
        form_.ReadRate.Caption = gauge.Pace();
        services_.Repaint(form_.BarProgress);
        Progress("block", form_.BarProgress.Progress, form_.BarProgress.MaxValue,
                 form_.ReadRate.Caption);
        form_.Label20.Caption = logger::BlockRequestText(at);
        services_.Repaint(form_.Label20);
      };
  hooks.replied = [this](std::uint32_t received) { ShowReceived(received); };
  hooks.cancel = [this] { return services_.StopRequested(); };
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
