/*
 * Turns a simulated device into a raw line receiver for a firmware download and judges each line
 * it gets. The "LD" handler clears the last download and installs ReceiveByte and Pause as the
 * device's raw hooks. From then on bytes gather in `pending` until a CR, a full chunk or a quiet
 * line hands them to Complete, which sends what Answer returns. Complete also removes the hooks
 * after an answer other than 0x11, which gives the device back to framed input.
 */
#include "sim/sim_bootloader.h"

#include "sim/sim_device.h"

namespace sim {
namespace {

constexpr std::uint8_t kAccept = 0x11;
constexpr char kLineStart = '\xFF';
constexpr char kLineEnd = '\r';
// Counts the 0xFF in front and the CR. A 49th byte completes the chunk whatever it is, so if it is
// no CR, Answer finds no line end and gives 'F'.
constexpr std::size_t kChunkCapacity = 49;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bootloader's own reading of a record's characters (after the ":"):
// its bytes, or an empty list when they are no record.
std::vector<std::uint8_t> RecordBytes(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  if (text.size() % 2 != 0) return {};
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return {};
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  // The first byte counts the data bytes, and five more surround them: "00000001FF" gives 5 bytes
  // with bytes[0] = 0, so 5 == 0 + 5 holds.
  if (bytes.size() < 5 || bytes.size() != bytes[0] + 5u) return {};
  return bytes;
}

void LeaveDownload(SimDevice& device) {
  device.raw = nullptr;
  device.raw_pause = nullptr;
}

void Complete(SimDevice& device, std::int64_t at_us, SimResponder& out) {
  SimBootloader& boot = device.bootloader;
  const std::string chunk = std::move(boot.pending);
  // A moved-from string has an unspecified value, so it is cleared for the next chunk to start
  // empty.
  boot.pending.clear();
  const auto answer = boot.Answer(chunk);
  if (answer) {
    SimFrame after;
    after.arrival_us = at_us;
    device.Reply(out, after, std::string(1, static_cast<char>(*answer)));
  }
  // An empty optional also differs from kAccept, so a silent fault ends the download too.
  if (answer != kAccept) LeaveDownload(device);
}

void ReceiveByte(SimDevice& device, std::uint8_t byte, std::int64_t at_us, SimResponder& out) {
  SimBootloader& boot = device.bootloader;
  boot.pending.push_back(static_cast<char>(byte));
  if (byte == kLineEnd || boot.pending.size() == kChunkCapacity) Complete(device, at_us, out);
}

// An empty line goes out as the single byte 0xFF, with no CR behind it:
// it is complete when the line goes quiet after it.
void Pause(SimDevice& device, std::int64_t at_us, SimResponder& out) {
  if (device.bootloader.pending == std::string(1, kLineStart)) Complete(device, at_us, out);
}

}  // namespace

std::optional<std::uint8_t> SimBootloader::Answer(const std::string& chunk) {
  chunks.push_back(chunk);
  // The chunk is stored before this test, so the first one has number 1 and a fault_line of 0
  // never matches.
  if (fault_line == chunks.size()) return fault_answer;
  if (end_record_seen) return 'D';
  if (chunk.empty() || chunk[0] != kLineStart) return 'F';
  if (chunk == std::string(1, kLineStart)) return kAccept;  // an empty line
  if (chunk.back() != kLineEnd) return 'F';
  const std::string text = chunk.substr(1, chunk.size() - 2);
  if (text.empty()) return kAccept;
  const std::vector<std::uint8_t> bytes = RecordBytes(text);
  if (bytes.empty()) return 'F';
  std::uint8_t sum = 0;
  // The sum wraps at 256 and includes the checksum byte: 00 00 00 01 FF adds up to 0x100, which
  // leaves 0.
  for (std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
  if (sum != 0) return 'E';
  program.push_back(":" + text);
  if (bytes[3] != 0x01) return kAccept;
  end_record_seen = true;
  return accept_end_record ? kAccept : std::uint8_t{'D'};
}

void RegisterBootloaderCommands(SimDevice& device) {
  device.handlers["LD"] = [](SimDevice& d, const SimFrame& f, SimResponder& out) {
    SimBootloader& boot = d.bootloader;
    ++boot.entries;
    boot.chunks.clear();
    boot.program.clear();
    boot.pending.clear();
    boot.end_record_seen = false;
    d.raw = ReceiveByte;
    d.raw_pause = Pause;
    d.Reply(out, f, std::string(1, static_cast<char>(boot.entry_answer)));
  };
  device.handlers["LV"] = [](SimDevice& d, const SimFrame& f, SimResponder& out) {
    d.Reply(out, f, d.bootloader.version);
  };
}

}  // namespace sim
