// The firmware download through the bootloader, and its version.
#include <optional>
#include <string>
#include <variant>

#include "app/form.h"
#include "files/whole_file.h"
#include "firmware/bootloader.h"
#include "firmware/download.h"
#include "firmware/hex_file.h"
#include "link/command_table.h"

namespace app {
namespace {

constexpr const char* kProposedFirmwareName = "prog.hex";
constexpr int kHexFilter = 2;  // "hex files    *.hex"

// The message that ends a download of `file`; none for an answer without
// one, or when every chunk was accepted.
std::optional<std::string> DownloadMessage(const firmware::TDownloadResult& result,
                                           const std::string& file) {
  // The line ends a download only by leaving a chunk unanswered.
  const auto own = result.Status.OwnEnd();
  if (!own) return std::string(firmware::kTimeoutMessage);
  switch (*own) {
    case firmware::DownloadEnd::bad_file:
      return "Cannot download " + file + ": line " + std::to_string(result.Problem->line) + " " +
             firmware::HexFaultText(result.Problem->fault);
    case firmware::DownloadEnd::stopped:
      if (const auto message = firmware::AnswerMessage(*result.Answer)) {
        return std::string(*message);
      }
      return std::nullopt;
    case firmware::DownloadEnd::all_accepted: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

void TForm1::Downloadsoftware1Click(TObject*) {
  last_download_.reset();
  const auto path = ChooseFile(OpenDialog1, kProposedFirmwareName, kHexFilter);
  if (!path) return;
  const auto read = files::ReadWholeFile(*path, firmware::kHexFileSizeLimit);
  if (const auto* error = std::get_if<files::FileError>(&read)) {
    ShowMessage(error->message);
    return;
  }
  last_download_ = firmware::DownloadFirmware(link_, std::get<std::string>(read), DownloadHooks());
  if (const auto text = DownloadMessage(*last_download_, OpenDialog1.FileName)) ShowMessage(*text);
}

firmware::TDownloadHooks TForm1::DownloadHooks() {
  firmware::TDownloadHooks hooks;
  hooks.entered = [this](std::uint32_t sent) {
    ShowSent(sent);
    Label20.Caption = " ";
    services_.Repaint(Label20);
  };
  hooks.chunk_sent = [this](std::size_t line, std::size_t lines) {
    Label20.Caption = std::to_string(line);
    services_.Repaint(Label20);
    Progress("line", static_cast<long>(line), static_cast<long>(lines));
  };
  return hooks;
}

void TForm1::Readbotloaderversion1Click(TObject*) {
  const devlink::CommandRow& version = devlink::Command("LV");
  Status.Panels[0] =
      "Send Bytes:" + std::to_string(firmware::EnterBootloader(link_, firmware::kEnterForVersion));
  StartDeferredRead(version.reply_length, version.wait_ms);
  link_.PurgeReceive();
}

}  // namespace app
