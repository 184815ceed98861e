// The embedded HTTP server (GNU libmicrohttpd): a pool of threads that each
// poll their connections with epoll, so idle and slow clients hold a socket
// and a little memory but never a thread; keep-alive where the client asks
// for it; each connection's memory capped; a connection silent for the
// time-out closed, and so is one whose request is not whole in time, and
// each client address holds a few connections at most, so that no client
// keeps the others out. Only GET and HEAD are answered. A JSON or text reply
// is sent gzipped to a client that accepts it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace serve {

struct HttpRequest {
  std::string path;  // decoded, without the query; may hold any byte
  std::map<std::string, std::string> query;  // decoded; the first of a name twice
  bool accepts_gzip = false;
  std::string if_none_match;  // the header's text, "" where none
};

struct HttpReply {
  unsigned status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
  // An open file sent in place of `body` (the reply closes it); -1 for none.
  int file = -1;
  // Held until the file is sent or its client has gone, then let go: what
  // the file's space is counted by.
  std::shared_ptr<const void> keep;
  std::vector<std::pair<std::string, std::string>> headers;
  bool compressible = false;  // gzip where the client accepts it
};

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

struct ServerLimits {
  unsigned threads = 4;
  unsigned connections = 4096;
  unsigned connections_per_address = 64;
  unsigned idle_timeout_s = 15;     // no byte read or written for so long: closed
  // A request's line and headers whole within so long of the connection's
  // opening or of its last reply, however slowly its bytes come: else closed.
  unsigned request_timeout_s = 15;
  std::size_t header_bytes = 8192;  // request line and headers together
};

class HttpServer {
 public:
  // Listens on `host` (an IPv4 or IPv6 address, or a name: the first
  // address it resolves to) and `port` (0: a free one); throws
  // std::runtime_error naming why it cannot.
  HttpServer(const std::string& host, std::uint16_t port, HttpHandler handler,
             const ServerLimits& limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t Port() const;

 private:
  struct Daemon;
  HttpHandler handler_;
  std::unique_ptr<Daemon> daemon_;
};

}  // namespace serve
