// Saving and opening the probe configuration file.
#include <filesystem>
#include <string>
#include <variant>

#include "app/form.h"
#include "files/config_file.h"
#include "files/whole_file.h"
#include "probe/probe_image.h"

namespace app {
namespace {

constexpr int kSaveConfigFilter = 2;  // "configuration file *.cfg"
constexpr int kOpenConfigFilter = 3;  // "configuration file   *.cfg"

}  // namespace

std::optional<std::string> TForm1::ChooseFile(TFileDialog& dialog, std::string_view proposed_name,
                                              int filter_index) {
  namespace fs = std::filesystem;
  std::error_code ec;
  dialog.InitialDir = fs::current_path(ec).string();
  dialog.FileName = proposed_name;
  dialog.FilterIndex = filter_index;
  if (!services_.RunFileDialog(dialog)) return std::nullopt;
  Status.Panels[2] = dialog.FileName;
  // Made absolute first, as a relative name would no longer lead to the file
  // once its folder is the current one.
  fs::path chosen = fs::absolute(dialog.FileName, ec);
  if (ec) return dialog.FileName;
  fs::current_path(chosen.parent_path(), ec);
  return chosen.string();
}

void TForm1::SaveAs1Click(TObject*) {
  const auto path = ChooseFile(SaveDialog1, files::kProposedConfigName, kSaveConfigFilter);
  if (!path) return;
  // Encoded before the file is touched, so a cell that fails leaves an
  // existing file as it was.
  const std::optional<std::string> image = EncodeProbeImage();
  if (!image) return;
  if (auto error = files::WriteWholeFile(*path, files::EncodeConfigFile(link_.Address(), *image)))
    ShowMessage(error->message);
}

void TForm1::OpenCFG1Click(TObject*) {
  last_config_file_.reset();
  const auto path = ChooseFile(OpenDialog1, files::kProposedConfigName, kOpenConfigFilter);
  if (!path) return;
  const auto read = files::ReadWholeFile(*path, files::kConfigFileSizeLimit);
  if (const auto* error = std::get_if<files::FileError>(&read)) {
    ShowMessage(error->message);
    return;
  }
  // Checked whole before anything changes: a page of one probe under the
  // address of another would go to the wrong device.
  const auto decoded = files::DecodeConfigFile(std::get<std::string>(read));
  if (const auto* fault = std::get_if<files::ConfigFault>(&decoded)) {
    ShowMessage(*fault == files::ConfigFault::bad_character
                    ? std::string(msg::kMemoryError)
                    : "The file " + *path + " is too short for a configuration file");
    return;
  }
  const auto& content = last_config_file_.emplace(std::get<files::ConfigFileContent>(decoded));
  link_.SetAddress(content.address);
  TDR_adr.SetText(std::to_string(content.address));
  ShowProbeRecord(probe::ProbeImageFromText(content.image_text));
}

}  // namespace app
