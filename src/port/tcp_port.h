// The line of a serial device server (RS-485 or RS-232 to Ethernet, often
// over a cellular modem) in its raw TCP server mode, behind the SerialPort
// seam: the server passes bytes both ways between one connection and its
// serial line, whose settings (57600 8N1) it keeps itself.
#pragma once

#include <chrono>
#include <string>
#include <utility>

#include "port/name_lookup.h"

#include "port/serial_port.h"

namespace port {

class TcpPort final : public SerialPort {
 public:
  // How long Open waits for the server to accept the connection.
  static constexpr std::chrono::milliseconds kConnectTimeout{5000};

  // The host's name is looked up by `resolve`, within the connect time-out.
  explicit TcpPort(std::chrono::milliseconds connect_timeout = kConnectTimeout,
                   Resolve resolve = SystemResolve)
      : connect_timeout_(connect_timeout), resolve_(std::move(resolve)) {}
  ~TcpPort() override;
  TcpPort(const TcpPort&) = delete;
  TcpPort& operator=(const TcpPort&) = delete;

  // `location` is tcp://HOST:PORT (see port/tcp_location.h). An unknown
  // host, a name not found within the connect time-out, a refused
  // connection and a server that does not answer within it are no_device,
  // with the system's text. The connection is kept alive: idle for 30 s,
  // it is probed, and gone after 3 probes unanswered 10 s apart.
  std::optional<OpenError> Open(const std::string& location) override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  bool LineGone() const override { return line_gone_; }
  void SetReadTimeouts(const ReadTimeouts& timeouts) override { timeouts_ = timeouts; }
  void PurgeReceive() override;
  void PurgeTransmit() override;
  void DrainOutput() override;
  std::size_t Write(std::span<const std::uint8_t> bytes) override;
  std::size_t Read(std::span<std::uint8_t> buffer) override;
  ReadEnd LastReadEnd() const override { return last_read_end_; }
  bool CheckLine() override;
  bool MayComeInBursts() const override { return true; }

 private:
  std::chrono::milliseconds connect_timeout_;
  Resolve resolve_;
  int fd_ = -1;
  bool line_gone_ = false;
  ReadEnd last_read_end_ = ReadEnd::full;
  ReadTimeouts timeouts_{};
};

}  // namespace port
