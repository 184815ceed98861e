// The flash readout into the measurement file.
#include <algorithm>
#include <string>
#include <vector>

#include "app/form.h"
#include "app/readout_end.h"
#include "logger/flash_readout.h"
#include "logger/readout_file.h"
#include "logger/readout_pace.h"

namespace app {
namespace {

constexpr const char* kNoSeriesSelected = "no series selected - read the data logger state first";
constexpr const char* kCannotCreateFile = "cannot create the file ";
constexpr const char* kWholeFlashRead = "read the whole flash (32 sectors) without an end mark";

// Where a readout stopped short, why (`cause`, or the file's `write_error`),
// and which file keeps its rows, by its full path.
std::string StopText(const logger::TReadoutResult& result, const logger::TFileEnd& file,
                     const std::string& write_error, const std::string& cause) {
  std::string text = result.Status == logger::ReadoutStatus::cancelled
                         ? std::string("readout stopped before")
                         : std::string("stopped at");
  text +=
      " sector " + std::to_string(result.At.Sector) + ", block " + std::to_string(result.At.Block);
  if (result.Status == logger::ReadoutStatus::write_failed && !write_error.empty())
    text += ": cannot write the file: " + write_error;
  if (!cause.empty()) text += ": " + cause;
  text += " - the rows read before are kept in " + FullPath(file.path);
  if (!file.error.empty()) text += " (" + file.error + ")";
  return text;
}

// The boxes that end a readout, once its file has its name: a failed one
// keeps the system's own "read error" and then tells where it stopped.
std::vector<std::string> EndMessages(const logger::TReadoutResult& result,
                                     const logger::TFileEnd& file, const std::string& write_error,
                                     const std::string& cause) {
  if (file.complete)
    return {result.Status == logger::ReadoutStatus::success ? msg::kReadSuccessful
                                                            : kWholeFlashRead};
  const std::string stop = StopText(result, file, write_error, cause);
  if (result.Status == logger::ReadoutStatus::cancelled) return {stop};
  return {msg::kReadError, stop};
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
  logger::TReadoutFile file(
      logger::MeasurementFileName(ComboBox1.Text(), clock_.LocalNow()),
      switch_mois_eps.Tag == 0 ? logger::DisplayMode::moisture : logger::DisplayMode::permittivity,
      readout_folder_);
  if (const auto blocked = file.Open()) {
    // Nothing is asked of the logger when its data has nowhere to go.
    ShowMessage(kCannotCreateFile + *blocked);
    return;
  }
  Status.Panels[2] = logger::PartFileName(file.Name());
  BarProgress.MaxValue = static_cast<int>(series.BlockCount) + 1;
  BarProgress.Progress = 0;
  ReadRate.Caption = "";
  CancelRead.Visible = true;
  ReadRate.Visible = true;
  // From the series' first sector on, through the newer series, to the end mark.
  // The file has its name before the message tells of it.
  const logger::TFileReadout done =
      logger::ReadIntoFile(link_, {series.FirstSector, 0, logger::kSectorCount}, file,
                           ReadoutHooks(series.BlockCount, clock_.MonotonicUs()));
  last_readout_ = done.Readout;
  CancelRead.Visible = false;
  ReadRate.Visible = false;
  logger::TFileEnd end = done.File;
  end.path = (readout_folder_ / end.path).string();
  last_measurement_file_ = end.path;
  last_measurement_file_complete_ = end.complete;
  Status.Panels[2] = FullPath(end.path);
  const std::string cause =
      ReadoutStopCause(*last_readout_, link_.Address(), link_.LineGone(), link_.BytesRead());
  for (const std::string& text : EndMessages(*last_readout_, end, done.WriteError, cause))
    ShowMessage(text);
  BarProgress.Progress = 0;
}

logger::TReadoutHooks TForm1::ReadoutHooks(std::size_t expected_blocks, std::int64_t started_us) {
  logger::TReadoutHooks hooks;
  hooks.opened = [this](std::uint32_t sent) { ShowSent(sent); };
  hooks.block = [this, expected_blocks, started_us,
                 requested = std::size_t{0}](logger::TBlockAddress at) mutable {
    BarProgress.Progress = std::min(BarProgress.Progress + 1, BarProgress.MaxValue);
    ReadRate.Caption =
        logger::ReadoutPaceText(requested++, expected_blocks, clock_.MonotonicUs() - started_us);
    services_.Repaint(BarProgress);
    Progress("block", BarProgress.Progress, BarProgress.MaxValue, ReadRate.Caption);
    Label20.Caption = logger::BlockRequestText(at);
    services_.Repaint(Label20);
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
