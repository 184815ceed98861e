// A TCP relay on 127.0.0.1 in front of a device server (a TcpBridge), as a
// cellular modem's link is: every piece of data is held back by its own
// uneven delay, in order, so that replies come late and in bursts apart.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

namespace testing_support {

// The delays, in turn, one a piece: uneven, from 150 to 350 ms, so that
// pieces sent together arrive up to 150 ms apart.
inline constexpr int kJitterMs[] = {150, 200, 350, 250, 300, 175, 325, 225, 275};

struct JitterOptions {
  bool requests_too = true;  // delay what the program sends as well as the replies
  // The replies are cut into pieces of at most this many bytes, each with
  // its own delay (the entries of a search come apart).
  std::size_t piece = 8;
  // The device's bytes are dropped until the program has sent more than
  // this many (25: the search frame's reply is lost).
  std::size_t drop_replies_until_sent = 0;
};

class JitterRelay {
 public:
  // `upstream` is tcp://127.0.0.1:PORT. Fails the test (ADD_FAILURE) when
  // it cannot listen.
  JitterRelay(const std::string& upstream, JitterOptions options = {});
  ~JitterRelay();
  JitterRelay(const JitterRelay&) = delete;
  JitterRelay& operator=(const JitterRelay&) = delete;

  // tcp://127.0.0.1:PORT
  const std::string& location() const { return location_; }

 private:
  void Serve();
  void Relay(int client);

  JitterOptions options_;
  int upstream_port_ = 0;
  int listener_ = -1;
  std::string location_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace testing_support
