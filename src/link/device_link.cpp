#include "link/device_link.h"

namespace devlink {

TDeviceLink::TDeviceLink(std::unique_ptr<port::SerialPort> serial, port::Clock& clock)
    : serial_(std::move(serial)), clock_(clock) {}

bool TDeviceLink::Open(const std::string& device_path, const port::ReadTimeouts& timeouts) {
  last_open_error_ = serial_->Open(device_path);
  if (last_open_error_) return false;
  timeouts_ = timeouts;
  serial_->SetReadTimeouts(timeouts);
  serial_->PurgeReceive();
  serial_->PurgeTransmit();
  return true;
}

void TDeviceLink::Close() {
  if (serial_->IsOpen()) serial_->Close();
}

std::uint32_t TDeviceLink::Send(std::span<const std::uint8_t> bytes) {
  serial_->DrainOutput();
  serial_->PurgeReceive();
  serial_->PurgeTransmit();
  return Write(bytes);
}

std::uint32_t TDeviceLink::Write(std::span<const std::uint8_t> bytes) {
  bytes_written_ = static_cast<std::uint32_t>(serial_->Write(bytes));
  return bytes_written_;
}

std::uint32_t TDeviceLink::Read(std::span<std::uint8_t> buffer) {
  bytes_read_ = static_cast<std::uint32_t>(serial_->Read(buffer));
  return bytes_read_;
}

void TDeviceLink::PurgeReceive() { serial_->PurgeReceive(); }
void TDeviceLink::PurgeTransmit() { serial_->PurgeTransmit(); }

}  // namespace devlink
