#include "app/readout_end.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/window_texts.h"
#include "logger/flash_block.h"
#include "logger/readout_pace.h"

namespace app {
namespace {

constexpr const char* kCannotCreateFile = "cannot create the file ";
constexpr const char* kLineGone = "the line is gone";
constexpr const char* kStoppedAt = "stopped at";
constexpr const char* kStoppedBefore = "readout stopped before";
constexpr const char* kWholeFlashRead = "read the whole flash (32 sectors) without an end mark";

// Where a readout stopped short, why (`cause`, or the file's `write_error`),
// and which file keeps its rows, by its full path.
std::string StopText(const logger::TReadoutResult& result, const logger::TFileEnd& file,
                     const std::string& write_error, const std::string& cause) {
  std::string text = result.Status == devlink::Outcome::cancelled ? std::string(kStoppedBefore)
                                                                  : std::string(kStoppedAt);
  text +=
      " sector " + std::to_string(result.At.Sector) + ", block " + std::to_string(result.At.Block);
  if (result.Status == logger::ReadoutEnd::write_failed && !write_error.empty())
    text += ": cannot write the file: " + write_error;
  if (!cause.empty()) text += ": " + cause;
  text += " - the rows read before are kept in " + FullPath(file.path);
  if (!file.error.empty()) text += " (" + file.error + ")";
  return text;
}

}  // namespace

std::string ReadoutStopCause(const logger::TReadoutResult& result, int address,
                             std::uint32_t last_read) {
  switch (result.Status.Line()) {
    case devlink::Outcome::line_gone: return kLineGone;
    case devlink::Outcome::no_answer: return "no answer from address " + std::to_string(address);
    case devlink::Outcome::short_reply:
      return "a short block: " + std::to_string(last_read) + " of " +
             std::to_string(logger::kBlockChars) + " characters";
    case devlink::Outcome::garbled_reply: return "a bad character in the block";
    case devlink::Outcome::ok:
    case devlink::Outcome::cancelled: break;
  }
  return "";
}

std::string FullPath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full.lexically_normal().string();
}

logger::TReadoutRequest SeriesRequest(const logger::TRecordedSeries& series) {
  return {series.FirstSector, 0, logger::kSectorCount};
}

std::string CannotCreateText(const std::string& blocked) { return kCannotCreateFile + blocked; }

ReadoutGauge::ReadoutGauge(std::size_t expected_blocks, std::int64_t started_us)
    : expected_(expected_blocks),
      started_us_(started_us),
      max_(static_cast<long>(expected_blocks) + 1) {}

void ReadoutGauge::Step(std::int64_t now_us) {
  value_ = std::min(value_ + 1, max_);
  pace_ = logger::ReadoutPaceText(requested_++, expected_, now_us - started_us_);
}

std::vector<std::string> EndMessages(const logger::TFileReadout& done, const logger::TFileEnd& end,
                                     const devlink::TDeviceLink& link) {
  const logger::TReadoutResult& result = done.Readout;
  if (end.complete)
    return {result.Status == logger::ReadoutEnd::end_mark ? msg::kReadSuccessful : kWholeFlashRead};
  const std::string cause = ReadoutStopCause(result, link.Address(), link.BytesRead());
  const std::string stop = StopText(result, end, done.WriteError, cause);
  if (result.Status == devlink::Outcome::cancelled) return {stop};
  return {msg::kReadError, stop};
}

std::string EndAdvice(const std::string& box) {
  const auto starts = [&box](const char* head) { return box.rfind(head, 0) == 0; };
  if (box == msg::kReadError)
    return "Check the cable and that the logger has power, then press read_flash again. "
           "The next box names the file that keeps the rows read so far.";
  if (starts(kStoppedAt))
    return "Check the cable and the logger, then press read_flash again: "
           "the series is read from its start into a new file.";
  if (starts(kStoppedBefore))
    return "Press read_flash to read the series again from its start into a new file.";
  return "";
}

}  // namespace app
