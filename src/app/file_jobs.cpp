#include "app/file_jobs.h"

#include <variant>

#include "app/outcome_text.h"
#include "app/window_texts.h"
#include "files/whole_file.h"
#include "firmware/bootloader.h"
#include "firmware/hex_file.h"

namespace app {
namespace {

// The message that ends a download of `file`; none for an answer without
// one, or when every chunk was accepted.
std::optional<std::string> DownloadMessage(const firmware::TDownloadResult& result,
                                           const std::string& file, const std::string& line_box) {
  // The line ends a download by leaving a chunk unanswered, or by going.
  const auto own = result.Status.OwnEnd();
  if (!own) {
    if (result.Status.Line() == devlink::Outcome::line_gone) return line_box;
    return std::string(firmware::kTimeoutMessage);
  }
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

FirmwareFlash FlashFirmware(devlink::TDeviceLink& link, const std::string& port_name,
                            const FirmwareFile& file, const firmware::TDownloadHooks& hooks) {
  FirmwareFlash flash;
  const auto read = files::ReadWholeFile(file.path, firmware::kHexFileSizeLimit);
  if (const auto* error = std::get_if<files::FileError>(&read)) {
    flash.message = error->message;
    return flash;
  }
  flash.download = firmware::DownloadFirmware(link, std::get<std::string>(read), hooks);
  flash.message = DownloadMessage(*flash.download, file.shown_name,
                                  BoxOf(devlink::Outcome::line_gone, link.Address(), port_name));
  return flash;
}

std::optional<std::string> ConfigLoadBox(const files::ConfigFileLoad& load,
                                         const std::string& path) {
  if (load.error) return load.error->message;
  if (!load.fault) return std::nullopt;
  // A page of one probe under the address of another would go to the wrong
  // device, so the file is checked whole before anything changes.
  if (*load.fault == files::ConfigFault::bad_character) return std::string(msg::kMemoryError);
  return "The file " + path + " is too short for a configuration file";
}

}  // namespace app
