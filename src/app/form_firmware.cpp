// The firmware download through the bootloader, and its version.
#include "app/file_jobs.h"
#include "app/form.h"
#include "app/form_impl.h"
#include "firmware/bootloader.h"
#include "link/command_table.h"

namespace app {

void TForm1::Downloadsoftware1Click(TObject*) {
  const auto path = impl_->ChooseFile(OpenDialog1, kFirmwareFileChoice);
  if (!path) return;
  const FirmwareFlash flash = FlashFirmware(impl_->link_, impl_->port_name_,
                                            {*path, OpenDialog1.FileName}, impl_->DownloadHooks());
  if (flash.message) impl_->ShowMessage(*flash.message);
}

firmware::TDownloadHooks TForm1::Impl::DownloadHooks() {
  firmware::TDownloadHooks hooks;
  hooks.entered = [this](std::uint32_t sent) {
    ShowSent(sent);
    form_.Label20.Caption = " ";
    services_.Repaint(form_.Label20);
  };
  hooks.chunk_sent = [this](std::size_t line, std::size_t lines) {
    form_.Label20.Caption = std::to_string(line);
    services_.Repaint(form_.Label20);
    Progress("line", static_cast<long>(line), static_cast<long>(lines));
  };
  return hooks;
}

void TForm1::Readbotloaderversion1Click(TObject*) {
  const devlink::CommandRow& version = devlink::Command("LV");
  impl_->ShowSent(firmware::RequestBootloaderVersion(impl_->link_));
  impl_->StartDeferredRead(version.reply_length, version.wait_ms);
}

}  // namespace app
