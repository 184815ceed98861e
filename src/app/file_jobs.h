// The window's jobs on the operator's files: the file dialog each opens
// (its proposed name and filter entry), the firmware download of a HEX
// file, and the box of a configuration file that did not load. The menu's
// handlers and the command line's subcommands share them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/controls.h"
#include "files/config_file.h"
#include "firmware/download.h"
#include "link/device_link.h"

namespace app {

// A file dialog as a job opens it.
struct FileChoice {
  TFileDialog::Mode mode;
  std::string_view proposed_name;
  int filter_index;  // of the dialog's filter list, from 1
};
inline constexpr FileChoice kFirmwareFileChoice{TFileDialog::Mode::open, "prog.hex", 2};
inline constexpr FileChoice kSaveConfigChoice{TFileDialog::Mode::save, files::kProposedConfigName,
                                              2};
inline constexpr FileChoice kOpenConfigChoice{TFileDialog::Mode::open, files::kProposedConfigName,
                                              3};

struct FirmwareFlash {
  // nullopt when the file could not be read: nothing was sent.
  std::optional<firmware::TDownloadResult> download;
  // The box that ends it: why the file could not be read, the bootloader's
  // answer ("Download successfull"), "Timeout", the box of a gone line, or a
  // bad line of the file; nullopt for none.
  std::optional<std::string> message;
};

// The HEX file at `path`, to be named `shown_name` in the messages.
struct FirmwareFile {
  std::string path;
  std::string shown_name;
};
// Reads the file and downloads it to the device at the link's address, on
// the port the window names `port_name`.
FirmwareFlash FlashFirmware(devlink::TDeviceLink& link, const std::string& port_name,
                            const FirmwareFile& file, const firmware::TDownloadHooks& hooks);

// The box of a configuration file at `path` that did not load; nullopt
// when it did.
std::optional<std::string> ConfigLoadBox(const files::ConfigFileLoad& load,
                                         const std::string& path);

}  // namespace app
