#include "port/line_port.h"

#include <cerrno>

#include "port/serial_port_posix.h"
#include "port/tcp_location.h"
#include "port/tcp_port.h"

namespace port {

std::unique_ptr<SerialPort> MakePortFor(std::string_view location) {
  if (IsTcpLocation(location)) return std::make_unique<TcpPort>();
  return std::make_unique<PosixSerialPort>();
}

std::optional<OpenError> LinePort::Open(const std::string& location) {
  if (IsOpen()) return OpenErrorFromErrno(EBUSY);
  auto line = MakePortFor(location);
  if (auto error = line->Open(location)) return error;
  line->SetReadTimeouts(timeouts_);
  line_ = std::move(line);
  return std::nullopt;
}

void LinePort::Close() { line_.reset(); }

void LinePort::SetReadTimeouts(const ReadTimeouts& timeouts) {
  timeouts_ = timeouts;
  if (line_) line_->SetReadTimeouts(timeouts);
}

void LinePort::PurgeReceive() {
  if (line_) line_->PurgeReceive();
}

void LinePort::PurgeTransmit() {
  if (line_) line_->PurgeTransmit();
}

void LinePort::DrainOutput() {
  if (line_) line_->DrainOutput();
}

std::size_t LinePort::Write(std::span<const std::uint8_t> bytes) {
  return line_ ? line_->Write(bytes) : 0;
}

std::size_t LinePort::Read(std::span<std::uint8_t> buffer) {
  return line_ ? line_->Read(buffer) : 0;
}

}  // namespace port
