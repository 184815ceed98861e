// Saving and opening the probe configuration file.
#include <filesystem>
#include <string>
#include <variant>

#include "app/file_jobs.h"
#include "app/form.h"
#include "app/form_impl.h"
#include "files/config_file.h"
#include "probe/probe_image.h"

namespace app {

std::optional<std::string> TForm1::Impl::ChooseFile(TFileDialog& dialog, const FileChoice& choice) {
  namespace fs = std::filesystem;
  std::error_code ec;
  dialog.InitialDir = fs::current_path(ec).string();
  dialog.FileName = choice.proposed_name;
  dialog.FilterIndex = choice.filter_index;
  if (!services_.RunFileDialog(dialog)) return std::nullopt;
  form_.Status.Panels[2] = dialog.FileName;
  // Made absolute first, as a relative name would no longer lead to the file
  // once its folder is the current one.
  fs::path chosen = fs::absolute(dialog.FileName, ec);
  if (ec) return dialog.FileName;
  fs::current_path(chosen.parent_path(), ec);
  return chosen.string();
}

void TForm1::SaveAs1Click(TObject*) {
  const auto path = impl_->ChooseFile(SaveDialog1, kSaveConfigChoice);
  if (!path) return;
  // Encoded before the file is touched, so a cell that fails leaves an
  // existing file as it was.
  const std::optional<probe::TProbeConfigImage> image = impl_->EncodeProbeImage();
  if (!image) return;
  if (auto error =
          files::SaveConfigFile(*path, impl_->link_.Address(), probe::ProbeImageText(*image)))
    impl_->ShowMessage(error->message);
}

void TForm1::OpenCFG1Click(TObject*) {
  const auto path = impl_->ChooseFile(OpenDialog1, kOpenConfigChoice);
  if (!path) return;
  const files::ConfigFileLoad load = files::LoadConfigFile(*path);
  if (const auto box = ConfigLoadBox(load, *path)) {
    impl_->ShowMessage(*box);
    return;
  }
  impl_->link_.SetAddress(load.content->address);
  TDR_adr.SetText(std::to_string(load.content->address));
  impl_->ShowProbeRecord(probe::ProbeImageFromText(load.content->image_text));
}

}  // namespace app
