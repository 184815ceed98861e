/*
 * Wraps another serial line and stretches its read time-outs by a delay. Read notes when a reply
 * may still be coming, and the next PurgeReceive uses up that late reply before it clears the
 * buffer. Open and Close forget the note.
 */
#include "port/slow_line.h"

#include <array>

namespace port {

ReadTimeouts WithLineDelay(const ReadTimeouts& timeouts, std::uint32_t delay_ms) {
  ReadTimeouts delayed = timeouts;
  // Zero means no interval and must stay so: with a delay of 300, {0, 2, 100} becomes {0, 2, 400}.
  if (delayed.interval_ms > 0) delayed.interval_ms += delay_ms;
  delayed.constant_ms += delay_ms;
  return delayed;
}

SlowLine::SlowLine(std::unique_ptr<SerialPort> line, std::uint32_t delay_ms)
    : line_(std::move(line)), delay_ms_(delay_ms) {}

void SlowLine::SetDelay(std::uint32_t delay_ms) {
  delay_ms_ = delay_ms;
  line_->SetReadTimeouts(WithLineDelay(timeouts_, delay_ms_));
}

std::optional<OpenError> SlowLine::Open(const std::string& device_path) {
  reply_cut_ = false;
  return line_->Open(device_path);
}

void SlowLine::Close() {
  reply_cut_ = false;
  line_->Close();
}

void SlowLine::SetReadTimeouts(const ReadTimeouts& timeouts) {
  timeouts_ = timeouts;
  line_->SetReadTimeouts(WithLineDelay(timeouts, delay_ms_));
}

void SlowLine::PurgeReceive() {
  if (reply_cut_) DropLateReply();
  line_->PurgeReceive();
}

std::size_t SlowLine::Read(std::span<std::uint8_t> buffer) {
  const std::size_t received = line_->Read(buffer);
  // A reply that ended in quiet is whole; one that its total time-out ended
  // (or that had not begun) may still be on its way.
  reply_cut_ = line_->LastReadEnd() == ReadEnd::time_limit;
  return received;
}

void SlowLine::DropLateReply() {
  reply_cut_ = false;
  const std::uint32_t gap =
      timeouts_.interval_ms > 0 ? timeouts_.interval_ms : timeouts_.constant_ms;
  // Without a multiplier the wait does not grow with the 256-byte buffer: an interval of 20 and a
  // delay of 300 give 320 ms.
  const ReadTimeouts quiet = WithLineDelay({0, 0, gap}, delay_ms_);
  line_->SetReadTimeouts(quiet);
  std::array<std::uint8_t, 256> dropped{};
  std::size_t total = 0;
  // The limit is checked before each read, so the last one may pass it by up to 255 bytes.
  for (std::size_t n = 0; total < kLateReplyLimit && (n = line_->Read(dropped)) > 0;) total += n;
  line_->SetReadTimeouts(WithLineDelay(timeouts_, delay_ms_));
}

}  // namespace port
