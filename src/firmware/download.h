// The firmware download: the HEX file checked whole, the bootloader
// entered, then one line chunk after the other, each answered by one byte
// from the bootloader before the next goes out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "firmware/bootloader.h"
#include "firmware/hex_file.h"
#include "link/device_link.h"
#include "link/outcome.h"

namespace firmware {

// The download's own ends, the bootloader's answers among them.
enum class DownloadEnd {
  bad_file,      // the file failed the check; nothing was sent
  stopped,       // the bootloader answered a chunk with Answer, not 0x11
  all_accepted,  // every chunk accepted, without the bootloader's word that the program is in
};

// How a download ended: its own end, or the line's no_answer (a chunk got
// no answer within the read time-out) or line_gone.
using DownloadStatus = devlink::Ending<DownloadEnd>;

struct TDownloadResult {
  DownloadStatus Status = DownloadEnd::bad_file;
  std::optional<HexFileProblem> Problem;  // for bad_file
  std::optional<std::uint8_t> Answer;     // the answer to the last chunk sent
  std::uint32_t EntrySent = 0;            // count of the entry's last write
  std::size_t ChunksSent = 0;
  std::size_t ChunkCount = 0;  // chunks of the whole file

  // The bootloader said the download is complete.
  bool Complete() const { return Status == DownloadEnd::stopped && Answer == kDownloadComplete; }
};

// What the caller sees of a running download; every hook may be empty.
struct TDownloadHooks {
  // The bootloader has been entered (its answer to the entry read and not
  // looked at); `sent` is the count of the entry's last write.
  std::function<void(std::uint32_t sent)> entered;
  // Chunk `line` (from 1) of `lines` has been written.
  std::function<void(std::size_t line, std::size_t lines)> chunk_sent;
};

// Downloads `file` (the HEX file's bytes) to the device at the link's
// address.
TDownloadResult DownloadFirmware(devlink::TDeviceLink& link, std::string_view file,
                                 const TDownloadHooks& hooks = {});

}  // namespace firmware
