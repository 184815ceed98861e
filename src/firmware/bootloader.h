// The bootloader of a device on the bus: the sequence that enters it, and
// the one-byte answers it gives to every line chunk of a download, and its
// version.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/device_link.h"
#include "link/timed_read.h"

namespace firmware {

// Second letter of the entry frame: what the bootloader is entered for.
inline constexpr char kEnterForDownload = 'D';
inline constexpr char kEnterForVersion = 'V';

// One write of the entry sequence, after a wait.
struct EntryStep {
  std::uint32_t wait_ms;  // before the write
  bool purge_first;       // clear both buffers before the write
  std::vector<std::uint8_t> bytes;
};

// The entry into the bootloader of the device at `address`: the first 25
// bytes of the "L" + letter frame, 100 ms later the single byte "L", 100 ms
// later the whole 26-byte frame.
std::array<EntryStep, 3> EnterBootloaderSteps(std::uint8_t address, char letter);
// Runs the steps on the link; returns the count of the last write.
std::uint32_t EnterBootloader(devlink::TDeviceLink& link, char letter);

// The bootloader's version ("B2.04"): its reply of Command("LV").reply_length
// characters, up to a NUL; a reply that came short gives none.
using TBootloaderVersion = devlink::TReadResult<std::string>;
// The version's request: the entry for it, then what the line held
// meanwhile dropped; returns the count of the entry's last write. The reply
// is read Command("LV").wait_ms later.
std::uint32_t RequestBootloaderVersion(devlink::TDeviceLink& link);
// The request, its wait, then the read of the reply.
TBootloaderVersion ReadBootloaderVersion(devlink::TDeviceLink& link);

inline constexpr std::uint8_t kChunkAccepted = 0x11;

struct BootloaderAnswer {
  std::uint8_t byte;
  std::string_view message;
};

// Every answer but kChunkAccepted stops the download; these show a message.
inline constexpr std::array<BootloaderAnswer, 6> kAnswers{{
    {'F', "Error of begin of line"},
    {'A', "Invalid line address"},
    {'E', "Checksum Error"},
    {'D', "Download successfull"},
    {'B', "Waiting timeout"},
    {'C', "Verify Error"},
}};
inline constexpr std::uint8_t kDownloadComplete = 'D';
// No answer within the port's read time-out.
inline constexpr std::string_view kTimeoutMessage = "Timeout";

// The message of an answer byte; nullopt for 0x11 and unknown bytes.
constexpr std::optional<std::string_view> AnswerMessage(std::uint8_t byte) {
  for (const auto& answer : kAnswers)
    if (answer.byte == byte) return answer.message;
  return std::nullopt;
}

}  // namespace firmware
