// The flash readout into the measurement file.
#include <algorithm>
#include <array>

#include "app/form.h"
#include "link/command_table.h"
#include "link/hex_codec.h"
#include "logger/flash_block.h"
#include "logger/measurement_export.h"
#include "port/bytes.h"

namespace app {
namespace {

constexpr const char* kNoSeriesSelected = "no series selected - read the data logger state first";
constexpr const char* kCannotCreateFile = "cannot create the file ";

// Sector and block as the four characters of a block request.
std::string BlockAddress(std::uint8_t sector, std::uint8_t block) {
  std::string text;
  devlink::AppendHexByte(text, sector);
  devlink::AppendHexByte(text, block);
  return text;
}

}  // namespace

void TForm1::read_flashClick(TObject*) {
  const int selected = memory.ItemIndex;
  if (selected < 0 || static_cast<std::size_t>(selected) >= series_.size()) {
    ShowMessage(kNoSeriesSelected);
    return;
  }
  const logger::TRecordedSeries series = series_[static_cast<std::size_t>(selected)];
  const devlink::TCommandFrame frame = Frame("RR");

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

  link_.DrainOutput();
  link_.PurgeTransmit();
  link_.PurgeReceive();
  Status.Panels[0] = "Send Bytes:" + std::to_string(link_.Write(frame.bytes()));

  BarProgress.MaxValue = static_cast<int>(series.BlockCount) + 1;
  BarProgress.Progress = 0;

  const devlink::CommandSpec& command = devlink::Command("RR");
  std::array<std::uint8_t, logger::kBlockChars> reply{};
  logger::TRecordWalker walker;
  bool error = false;
  bool done = false;
  std::uint8_t sector = series.FirstSector;
  for (std::size_t n = 0; n < logger::kSectorCount && !error && !done; ++n) {
    for (std::size_t k = 0; k < logger::kBlocksPerSector; ++k) {
      BarProgress.Progress = std::min(BarProgress.Progress + 1, BarProgress.MaxValue);
      services_.Repaint(BarProgress);
      Progress("block", BarProgress.Progress, BarProgress.MaxValue);
      const std::string address = BlockAddress(sector, static_cast<std::uint8_t>(k));
      Label20.Caption = address;
      services_.Repaint(Label20);
      link_.Sleep(command.wait_ms);
      link_.Write(frame.bytes());
      link_.Write(port::AsBytes(address));
      if (ReadReply(reply) < reply.size()) {
        error = true;
        break;
      }
      const logger::TFlashBlock block = logger::DecodeFlashBlock(reply);
      // A corrupt block is not walked: none of its rows can be trusted.
      if (block.Error) {
        error = true;
        break;
      }
      // The head line comes from the first sector's header alone; the
      // headers of later sectors only give their own record layout.
      walker.WalkBlock(block, k, file, [&](const logger::TFlashSectorHeader& header) {
        if (n == 0) file.WriteHeadLine(header.Masks);
      });
      if (!file.Good()) {
        error = true;
        break;
      }
      if (block.HasEndMark() && k != logger::kBlocksPerSector - 1) {
        // Success only once every row is in the file.
        if (file.Flush()) {
          done = true;
          ShowMessage(msg::kReadSuccessful);
        } else {
          error = true;
        }
        break;
      }
    }
    sector = static_cast<std::uint8_t>((sector + 1) % logger::kSectorCount);
  }
  if (error) ShowMessage(msg::kReadError);
  BarProgress.Progress = 0;
  if (!file.Close() && !error && !done) ShowMessage(msg::kReadError);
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
