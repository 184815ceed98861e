#include "port/memory_port.h"

#include <algorithm>
#include <cerrno>

#include "port/bytes.h"

namespace port {

void MemoryLine::SendToHost(std::span<const std::uint8_t> bytes, std::int64_t start_us) {
  std::int64_t t = std::max(start_us, line_free_us_);
  for (std::uint8_t b : bytes) {
    t += byte_us_;
    to_host_.push_back({t, b});
  }
  line_free_us_ = t;
}

void MemoryLine::SendToHost(const std::string& text, std::int64_t start_us) {
  SendToHost(AsBytes(text), start_us);
}

MemoryPort::MemoryPort(MemoryLine& line, LineEndpoint* device, std::string device_path)
    : line_(line), device_(device), device_path_(std::move(device_path)) {}

std::optional<OpenError> MemoryPort::Open(const std::string& device_path) {
  if (open_) return OpenErrorFromErrno(EBUSY);
  if (open_failure_) return open_failure_;
  if (device_path != device_path_ || (cut_us_ && line_.Clock().MonotonicUs() >= *cut_us_))
    return OpenErrorFromErrno(ENOENT);
  open_ = true;
  ++open_count_;
  return std::nullopt;
}

void MemoryPort::Close() {
  open_ = false;
  line_gone_ = false;
}

void MemoryPort::PurgeReceive() {
  if (!open_) return;
  events_.push_back({PortEvent::Kind::purge_receive, line_.Clock().MonotonicUs(), {}, 0});
  const std::int64_t now = line_.Clock().MonotonicUs();
  auto& q = line_.to_host_;
  while (!q.empty() && q.front().ready_us <= now) q.pop_front();
}

void MemoryPort::PurgeTransmit() {
  if (!open_) return;
  events_.push_back({PortEvent::Kind::purge_transmit, line_.Clock().MonotonicUs(), {}, 0});
}

void MemoryPort::DrainOutput() {
  if (!open_) return;
  line_.Clock().AdvanceToUs(tx_free_us_);
}

bool MemoryPort::CheckLine() {
  if (open_ && cut_us_ && line_.Clock().MonotonicUs() >= *cut_us_) line_gone_ = true;
  return line_gone_;
}

std::size_t MemoryPort::Write(std::span<const std::uint8_t> bytes) {
  if (!open_ || line_gone_) return 0;
  const std::int64_t now = line_.Clock().MonotonicUs();
  if (cut_us_ && now >= *cut_us_) {
    line_gone_ = true;
    return 0;
  }
  events_.push_back({PortEvent::Kind::write, now, {bytes.begin(), bytes.end()}, 0});
  tx_free_us_ =
      std::max(tx_free_us_, now) + line_.ByteUs() * static_cast<std::int64_t>(bytes.size());
  if (device_ != nullptr && !bytes.empty()) device_->OnHostBytes(bytes, tx_free_us_, line_);
  return bytes.size();
}

std::size_t MemoryPort::Read(std::span<std::uint8_t> buffer) {
  if (!open_ || line_gone_) {
    last_read_end_ = line_gone_ ? ReadEnd::gone : ReadEnd::time_limit;
    return 0;
  }
  VirtualClock& clock = line_.Clock();
  const std::int64_t start = clock.MonotonicUs();
  const std::int64_t deadline =
      start + static_cast<std::int64_t>(timeouts_.TotalLimitMs(buffer.size())) * 1000;
  const std::int64_t interval = std::int64_t{timeouts_.interval_ms} * 1000;
  auto& q = line_.to_host_;
  std::size_t got = 0;
  std::int64_t last_us = start;
  while (got < buffer.size() && !q.empty()) {
    const std::int64_t ready = std::max(q.front().ready_us, start);
    if (ready > deadline || (cut_us_ && ready > *cut_us_)) break;
    if (got > 0 && interval > 0 && ready - last_us > interval) break;
    buffer[got++] = q.front().byte;
    last_us = ready;
    q.pop_front();
  }
  std::int64_t end = deadline;
  if (got == buffer.size()) {
    end = last_us;
  } else if (got > 0 && interval > 0) {
    end = std::min(deadline, last_us + interval);
  }
  if (cut_us_ && got < buffer.size() && end > *cut_us_) {
    // The line went while the read waited: it fails, whatever arrived.
    clock.AdvanceToUs(*cut_us_);
    line_gone_ = true;
    got = 0;
    last_read_end_ = ReadEnd::gone;
  } else {
    clock.AdvanceToUs(end);
    last_read_end_ = EndOfRead(got, buffer.size(), timeouts_, end < deadline);
  }
  events_.push_back(
      {PortEvent::Kind::read, start, {buffer.begin(), buffer.begin() + got}, buffer.size()});
  return got;
}

std::vector<std::uint8_t> MemoryPort::WrittenBytes() const {
  std::vector<std::uint8_t> out;
  for (const auto& e : events_)
    if (e.kind == PortEvent::Kind::write) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  return out;
}

}  // namespace port
