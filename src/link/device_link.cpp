#include "link/device_link.h"

namespace devlink {

TDeviceLink::TDeviceLink(std::unique_ptr<port::SerialPort> serial, port::Clock& clock)
    : serial_(std::move(serial)), clock_(clock) {}

bool TDeviceLink::Open(const std::string& device_path, const port::ReadTimeouts& timeouts) {
  if (!serial_->open(device_path)) return false;
  timeouts_ = timeouts;
  serial_->set_read_timeouts(timeouts);
  serial_->purge_receive();
  serial_->purge_transmit();
  return true;
}

void TDeviceLink::Close() {
  if (serial_->is_open()) serial_->close();
}

std::uint32_t TDeviceLink::Send(std::span<const std::uint8_t> bytes) {
  serial_->drain_output();
  serial_->purge_receive();
  serial_->purge_transmit();
  return Write(bytes);
}

std::uint32_t TDeviceLink::Write(std::span<const std::uint8_t> bytes) {
  bytes_written_ = static_cast<std::uint32_t>(serial_->write(bytes));
  return bytes_written_;
}

std::uint32_t TDeviceLink::Read(std::span<std::uint8_t> buffer) {
  bytes_read_ = static_cast<std::uint32_t>(serial_->read(buffer));
  return bytes_read_;
}

void TDeviceLink::PurgeReceive() { serial_->purge_receive(); }
void TDeviceLink::PurgeTransmit() { serial_->purge_transmit(); }

}  // namespace devlink
