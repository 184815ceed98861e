// The firmware download through the bootloader, and its version.
#include <string>
#include <variant>

#include "app/form.h"
#include "files/whole_file.h"
#include "firmware/bootloader.h"
#include "firmware/hex_file.h"
#include "link/command_table.h"

namespace app {
namespace {

constexpr const char* kProposedFirmwareName = "prog.hex";
constexpr int kHexFilter = 2;  // "hex files    *.hex"

}  // namespace

void TForm1::Downloadsoftware1Click(TObject*) {
  const auto path = ChooseFile(OpenDialog1, kProposedFirmwareName, kHexFilter);
  if (!path) return;
  const auto read = files::ReadWholeFile(*path, firmware::kHexFileSizeLimit);
  if (const auto* error = std::get_if<files::FileError>(&read)) {
    ShowMessage(error->message);
    return;
  }
  // The whole file is checked before the device leaves its firmware: a bad
  // line found half-way would leave it in the bootloader with half a program.
  const std::string& file = std::get<std::string>(read);
  if (const auto problem = firmware::CheckHexFile(file)) {
    ShowMessage("Cannot download " + OpenDialog1.FileName + ": line " +
                std::to_string(problem->line) + " " + firmware::HexFaultText(problem->fault));
    return;
  }
  const std::vector<firmware::LineChunk> chunks = firmware::ChunkLines(file);

  Status.Panels[0] =
      "Send Bytes:" + std::to_string(firmware::EnterBootloader(link_, firmware::kEnterForDownload));
  std::uint8_t answer = 0;
  link_.Read({&answer, 1});  // the answer to the entry is not looked at
  Label20.Caption = " ";
  services_.Repaint(Label20);
  const long total = static_cast<long>(chunks.size());
  for (long line = 1; line <= total; ++line) {
    link_.Write(chunks[static_cast<std::size_t>(line - 1)]);
    Label20.Caption = std::to_string(line);
    services_.Repaint(Label20);
    Progress("line", line, total);
    if (link_.Read({&answer, 1}) == 0) {
      ShowMessage(std::string(firmware::kTimeoutMessage));
      return;
    }
    if (answer == firmware::kChunkAccepted) continue;
    if (const auto message = firmware::AnswerMessage(answer)) ShowMessage(std::string(*message));
    return;
  }
}

void TForm1::Readbotloaderversion1Click(TObject*) {
  const devlink::CommandSpec& version = devlink::Command("LV");
  Status.Panels[0] =
      "Send Bytes:" + std::to_string(firmware::EnterBootloader(link_, firmware::kEnterForVersion));
  StartDeferredRead(version.reply_length, version.wait_ms);
  link_.PurgeReceive();
}

}  // namespace app
