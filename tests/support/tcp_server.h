// A TCP server on 127.0.0.1 for the tests to play a serial device server
// in raw TCP mode: the test accepts the port's connection and holds its
// far end.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace testing_support {

// How long the far end waits for what it expects: only a hang takes longer,
// on a loaded machine too.
constexpr int kPeerWaitMs = 30'000;

// The far end of one connection.
class TcpPeer {
 public:
  explicit TcpPeer(int fd = -1) : fd_(fd) {}
  ~TcpPeer() { Close(); }
  TcpPeer(TcpPeer&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  TcpPeer& operator=(TcpPeer&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }

  bool ok() const { return fd_ >= 0; }
  void Send(const std::string& bytes) const {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // What arrives until `count` bytes are in or nothing more comes for a
  // hang's time.
  std::string Receive(std::size_t count) const {
    std::string got;
    char buffer[4096];
    while (got.size() < count) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, kPeerWaitMs) <= 0) break;
      const ssize_t n = ::recv(fd_, buffer, std::min(sizeof buffer, count - got.size()), 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  // What one receive brings, waiting at most a hang's time for it; empty
  // once the connection has ended.
  std::string ReceiveSome() const {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, kPeerWaitMs) <= 0) return {};
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }
  // An orderly end of the connection (FIN).
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // An abortive end (RST), as a device server that restarts gives.
  void Reset() {
    const linger abort{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    Close();
  }

 private:
  int fd_;
};

class TcpTestServer {
 public:
  // `listening` false: the address is taken but nobody listens, so a
  // connection is refused.
  explicit TcpTestServer(bool listening = true, int backlog = 4) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        (listening && ::listen(fd_, backlog) != 0) ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no TCP server on 127.0.0.1";
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~TcpTestServer() {
    if (fd_ >= 0) ::close(fd_);
  }
  TcpTestServer(const TcpTestServer&) = delete;
  TcpTestServer& operator=(const TcpTestServer&) = delete;

  int Port() const { return port_; }
  std::string Location() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
  // The next connection, waiting at most a hang's time for it.
  TcpPeer Accept() const {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, kPeerWaitMs) <= 0) return TcpPeer{};
    return TcpPeer{::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)};
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace testing_support
