#include "link/device_link.h"

#include <algorithm>
#include <array>

#include "port/line_time.h"

namespace devlink {
namespace {

// Beyond the line time of a write: the driver's and the adapter's own
// hand-over.
constexpr std::int64_t kLineMarginUs = 2'000;

// However long the line talks, the open waits no longer than this.
constexpr std::int64_t kQuietLimitUs = 1'000'000;

// The longest reply; an echo is told within this many bytes.
constexpr std::size_t kEchoWindow = 512;

}  // namespace

TDeviceLink::TDeviceLink(std::unique_ptr<port::SerialPort> serial, port::Clock& clock)
    : serial_(std::move(serial)), clock_(clock) {}

bool TDeviceLink::Open(const std::string& device_path, const port::ReadTimeouts& timeouts) {
  last_open_error_ = serial_->Open(device_path);
  if (last_open_error_) return false;
  timeouts_ = timeouts;
  AwaitQuietLine();
  serial_->SetReadTimeouts(timeouts);
  serial_->PurgeReceive();
  PurgeTransmit();
  line_free_us_ = clock_.MonotonicUs();
  return true;
}

void TDeviceLink::AwaitQuietLine() {
  serial_->SetReadTimeouts({kQuietLineMs, 0, kQuietLineMs});
  std::array<std::uint8_t, 256> dropped{};
  const std::int64_t limit = clock_.MonotonicUs() + kQuietLimitUs;
  while (serial_->Read(dropped) > 0 && clock_.MonotonicUs() < limit) {
  }
}

void TDeviceLink::Close() {
  if (serial_->IsOpen()) serial_->Close();
}

void TDeviceLink::DrainOutput() {
  const std::int64_t left = line_free_us_ + kLineMarginUs - clock_.MonotonicUs();
  if (left > 0) clock_.SleepUs(left);
  serial_->DrainOutput();
}

std::uint32_t TDeviceLink::Send(std::span<const std::uint8_t> bytes) {
  DrainOutput();
  serial_->PurgeReceive();
  PurgeTransmit();
  return Write(bytes);
}

std::uint32_t TDeviceLink::Write(std::span<const std::uint8_t> bytes) {
  bytes_written_ = static_cast<std::uint32_t>(serial_->Write(bytes));
  // Bytes still on the line from an earlier write go first.
  line_free_us_ = std::max(line_free_us_, clock_.MonotonicUs()) +
                  port::LineTimeUs(bytes_written_, port::kLineBaud);
  const std::size_t keep =
      std::min<std::size_t>(bytes_written_, kEchoWindow - written_since_purge_.size());
  written_since_purge_.insert(written_since_purge_.end(), bytes.begin(),
                              bytes.begin() + static_cast<std::ptrdiff_t>(keep));
  return bytes_written_;
}

bool TDeviceLink::IsEcho(std::span<const std::uint8_t> received) const {
  return !read_since_purge_ && !received.empty() &&
         received.size() <= written_since_purge_.size() &&
         std::equal(received.begin(), received.end(), written_since_purge_.begin());
}

std::uint32_t TDeviceLink::Read(std::span<std::uint8_t> buffer) {
  // Read aside first: an echo must leave the caller's buffer as it was.
  std::vector<std::uint8_t> received(buffer.size());
  received.resize(serial_->Read(received));
  const bool echo = IsEcho(received);
  if (!received.empty()) read_since_purge_ = true;
  if (echo) received.clear();
  std::copy(received.begin(), received.end(), buffer.begin());
  bytes_read_ = static_cast<std::uint32_t>(received.size());
  return bytes_read_;
}

void TDeviceLink::SetLineDelay(std::uint32_t delay_ms) {
  if (slow_line_ == nullptr) {
    auto slow = std::make_unique<port::SlowLine>(std::move(serial_), delay_ms);
    slow_line_ = slow.get();
    serial_ = std::move(slow);
  }
  slow_line_->SetDelay(delay_ms);
  serial_->SetReadTimeouts(timeouts_);
  line_delay_ms_ = delay_ms;
}

void TDeviceLink::PurgeReceive() { serial_->PurgeReceive(); }

void TDeviceLink::PurgeTransmit() {
  serial_->PurgeTransmit();
  written_since_purge_.clear();
  read_since_purge_ = false;
}

}  // namespace devlink
