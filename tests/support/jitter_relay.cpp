/*
 * Passes bytes both ways between a client and an upstream TCP port, holding them in a queue per
 * direction until they are due. The constructor opens the listener and starts one thread, which
 * accepts a client, connects upstream for it and relays until either end closes or the destructor
 * sets the stop flag. Queues, delays and byte counts start afresh with each connection.
 */
#include "support/jitter_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <iterator>
#include <vector>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

struct Piece {
  Clock::time_point due;
  std::string bytes;
};

// One direction: pieces delivered in order, each at its due time.
struct Direction {
  int from = -1;
  int to = -1;
  bool delayed = true;
  std::deque<Piece> queue;
  Clock::time_point last_due{};
};

int ConnectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  const int on = 1;
  // Otherwise the system may hold back a small request until earlier data is acknowledged, adding
  // to the chosen delay.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

bool SendAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return instead of a SIGPIPE that would end the test program.
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

JitterRelay::JitterRelay(const std::string& upstream, JitterOptions options) : options_(options) {
  const std::size_t colon = upstream.rfind(':');
  if (colon == std::string::npos) {
    ADD_FAILURE() << "no upstream port in " << upstream;
    return;
  }
  upstream_port_ = std::stoi(upstream.substr(colon + 1));
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the system picks a free one; getsockname below reads it back for
  // location_.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 4) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ADD_FAILURE() << "the relay cannot listen";
    return;
  }
  location_ = "tcp://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  // Started last, because the thread uses the listener and the upstream port.
  thread_ = std::thread([this] { Serve(); });
}

JitterRelay::~JitterRelay() {
  // The thread must have ended before the listener it polls is closed.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

void JitterRelay::Serve() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    // The 20 ms limit lets the loop see the stop flag while no client comes.
    if (poll(&p, 1, 20) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    Relay(client);
    ::close(client);
  }
}

// One connection at a time, as a device server takes it.
void JitterRelay::Relay(int client) {
  const int device = ConnectTo(upstream_port_);
  if (device < 0) return;
  // Both directions draw from the same run of delays, so a delayed request shifts the delays of
  // the replies after it.
  std::size_t turn = 0;
  const auto next_delay = [&] {
    return std::chrono::milliseconds(kJitterMs[turn++ % std::size(kJitterMs)]);
  };
  Direction requests{client, device, options_.requests_too, {}, {}};
  Direction replies{device, client, true, {}, {}};
  std::size_t sent = 0;
  bool open = true;
  while (open && !stopping_) {
    const auto now = Clock::now();
    for (Direction* d : {&requests, &replies}) {
      while (!d->queue.empty() && d->queue.front().due <= now) {
        if (!SendAll(d->to, d->queue.front().bytes)) open = false;
        d->queue.pop_front();
      }
    }
    pollfd p[2] = {{client, POLLIN, 0}, {device, POLLIN, 0}};
    // Waking at least every 5 ms delivers pieces that fall due while both sides are silent.
    if (poll(p, 2, 5) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // Hang-ups and errors are taken too: recv then reports them and ends the relay.
      if ((p[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      Direction& d = i == 0 ? requests : replies;
      char buffer[4096];
      const ssize_t n = ::recv(d.from, buffer, sizeof buffer, 0);
      if (n <= 0) {
        open = false;
        break;
      }
      std::string bytes(buffer, static_cast<std::size_t>(n));
      if (i == 0) sent += bytes.size();
      // Requests count as soon as they are read, before their delay. With a limit of 25, replies
      // are dropped while 25 bytes or fewer have been read and pass from the 26th on.
      if (i == 1 && sent <= options_.drop_replies_until_sent) continue;
      // At least 1, since a step of 0 would never end the loop below. Requests stay whole.
      const std::size_t piece = i == 1 ? std::max<std::size_t>(options_.piece, 1) : bytes.size();
      for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const auto due = d.delayed ? Clock::now() + next_delay() : Clock::now();
        // Due times never step back. Pieces read together with delays of 200, 350 and 250 ms fall
        // due at 200, 350 and 350.
        d.last_due = std::max(d.last_due, due);
        d.queue.push_back({d.last_due, bytes.substr(at, piece)});
      }
    }
  }
  ::close(device);
}

}  // namespace testing_support
