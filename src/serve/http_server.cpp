#include "serve/http_server.h"

#include <microhttpd.h>
#include <netdb.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "serve/gzip.h"
#include "serve/request_target.h"

namespace serve {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kSmallestWorthGzip = 256;

// The connections whose request is not whole yet, each with the time by
// which it must be. The library's time-out counts from the last byte, so a
// client that sends a byte a second would hold its connection for ever; past
// its time a connection's socket is shut, which the library sees and closes.
class RequestDeadlines {
 public:
  explicit RequestDeadlines(std::chrono::seconds time)
      : time_(time), watcher_([this] { Watch(); }) {}
  ~RequestDeadlines() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    watcher_.join();
  }
  RequestDeadlines(const RequestDeadlines&) = delete;
  RequestDeadlines& operator=(const RequestDeadlines&) = delete;

  // Opened, or its reply sent: its next request's time begins.
  void Await(const void* connection, int socket) {
    const std::lock_guard lock(mutex_);
    watched_[connection] = {socket, Clock::now() + time_};
  }
  // Its request's line and headers are in: it is answered, however long.
  void Arrived(const void* connection) {
    const std::lock_guard lock(mutex_);
    if (const auto found = watched_.find(connection); found != watched_.end())
      found->second.deadline = Clock::time_point::max();
  }
  // The library closes the socket after this: none is shut later.
  void Closed(const void* connection) {
    const std::lock_guard lock(mutex_);
    watched_.erase(connection);
  }

 private:
  struct Watched {
    int socket = -1;
    Clock::time_point deadline;
  };

  void Watch() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; })) {
      const Clock::time_point now = Clock::now();
      for (auto& [connection, watched] : watched_) {
        if (watched.deadline > now) continue;
        shutdown(watched.socket, SHUT_RDWR);
        watched.deadline = Clock::time_point::max();
      }
    }
  }

  std::chrono::seconds time_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::unordered_map<const void*, Watched> watched_;
  std::thread watcher_;  // last: it starts once the rest is made
};

// One request from its line to its end: the target as sent, which the
// library has not decoded yet (its decoding ends a name at a "%00").
struct Exchange {
  std::string target;
  bool arrived = false;  // its headers are in
};

// What the library's callbacks share; nothing may throw through them.
struct Context {
  const HttpHandler& handler;
  std::size_t header_bytes;
  RequestDeadlines& deadlines;
};

MHD_Result AddHeaderSize(void* cls, MHD_ValueKind /*kind*/, const char* key, const char* value) {
  // "Name: value" and its line end.
  *static_cast<std::size_t*>(cls) += std::strlen(key) + 2 + (value ? std::strlen(value) : 0) + 2;
  return MHD_YES;
}

bool AcceptsGzip(MHD_Connection* connection) {
  const char* accept = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Accept-Encoding");
  return accept != nullptr && std::strstr(accept, "gzip") != nullptr;
}

// A file being sent, and what it keeps until the library lets go of it.
struct FileBody {
  int file;
  std::shared_ptr<const void> keep;
};

constexpr std::size_t kFileBlock = 64 * 1024;

ssize_t ReadFileBody(void* cls, std::uint64_t at, char* buffer, std::size_t size) {
  const auto& body = *static_cast<const FileBody*>(cls);
  ssize_t n;
  while ((n = pread(body.file, buffer, size, static_cast<off_t>(at))) < 0 && errno == EINTR) {
  }
  if (n < 0) return MHD_CONTENT_READER_END_WITH_ERROR;
  return n == 0 ? MHD_CONTENT_READER_END_OF_STREAM : n;
}

void FreeFileBody(void* cls) {
  const auto* body = static_cast<const FileBody*>(cls);
  close(body->file);
  delete body;
}

MHD_Response* ResponseOf(HttpReply& reply, bool gzip) {
  if (reply.file >= 0) {
    auto* body = new FileBody{reply.file, std::move(reply.keep)};
    struct stat status {};
    if (fstat(reply.file, &status) != 0) {
      FreeFileBody(body);
      return nullptr;
    }
    MHD_Response* response =
        MHD_create_response_from_callback(static_cast<std::uint64_t>(status.st_size), kFileBlock,
                                          ReadFileBody, body, FreeFileBody);
    if (response == nullptr) FreeFileBody(body);
    return response;
  }
  if (gzip) reply.body = Gzip(reply.body);
  return MHD_create_response_from_buffer(reply.body.size(), reply.body.data(),
                                         MHD_RESPMEM_MUST_COPY);
}

MHD_Result Queue(MHD_Connection* connection, HttpReply reply, bool accepts_gzip) {
  const bool gzip = reply.file < 0 && reply.compressible && accepts_gzip &&
                    reply.body.size() >= kSmallestWorthGzip;
  MHD_Response* response = ResponseOf(reply, gzip);
  if (response == nullptr) return MHD_NO;
  MHD_add_response_header(response, "Content-Type", reply.content_type.c_str());
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  if (reply.compressible) MHD_add_response_header(response, "Vary", "Accept-Encoding");
  if (gzip) MHD_add_response_header(response, "Content-Encoding", "gzip");
  for (const auto& [name, value] : reply.headers)
    MHD_add_response_header(response, name.c_str(), value.c_str());
  const MHD_Result queued = MHD_queue_response(connection, reply.status, response);
  MHD_destroy_response(response);
  return queued;
}

HttpReply PlainReply(unsigned status, std::string line) {
  HttpReply reply;
  reply.status = status;
  reply.body = std::move(line) + "\n";
  return reply;
}

// The request line is in: its target kept as sent. What this gives is the
// request's state in Answer.
void* BeginExchange(void* /*cls*/, const char* target, MHD_Connection* /*connection*/) {
  try {
    return new Exchange{target, false};
  } catch (...) {
    return nullptr;  // Answer refuses a request without one
  }
}

void EndExchange(void* cls, MHD_Connection* connection, void** state,
                 MHD_RequestTerminationCode /*why*/) {
  delete static_cast<Exchange*>(*state);
  *state = nullptr;
  const auto& context = *static_cast<const Context*>(cls);
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  if (info != nullptr) context.deadlines.Await(connection, info->connect_fd);
}

void NoteConnection(void* cls, MHD_Connection* connection, void** /*socket_state*/,
                    MHD_ConnectionNotificationCode code) {
  const auto& context = *static_cast<const Context*>(cls);
  if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
    context.deadlines.Closed(connection);
    return;
  }
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  if (info != nullptr) context.deadlines.Await(connection, info->connect_fd);
}

// A refusal is given at once, when the headers are in: the library then
// closes the connection (what the client sent after is not read). An
// answer waits for the library's second call, after the request's end, so
// that the connection is kept for the next request.
MHD_Result Answer(void* cls, MHD_Connection* connection, const char* /*url*/, const char* method,
                  const char* version, const char* /*upload*/, std::size_t* upload_size,
                  void** state) {
  const auto& context = *static_cast<const Context*>(cls);
  auto* exchange = static_cast<Exchange*>(*state);
  const bool accepts_gzip = AcceptsGzip(connection);
  if (exchange == nullptr)
    return Queue(connection, PlainReply(503, "the server is out of memory"), accepts_gzip);
  if (!exchange->arrived) {
    exchange->arrived = true;
    context.deadlines.Arrived(connection);
    // The library takes a connection's memory for more than the headers
    // (a record per parameter): what it took in may be over their limit.
    std::size_t header_size =
        std::strlen(method) + 1 + exchange->target.size() + 1 + std::strlen(version) + 2 + 2;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, AddHeaderSize, &header_size);
    if (header_size > context.header_bytes)
      return Queue(connection, PlainReply(431, "request headers too large"), accepts_gzip);
    if (std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0) {
      HttpReply refused = PlainReply(405, "only GET and HEAD are answered here");
      refused.headers.emplace_back("Allow", "GET, HEAD");
      return Queue(connection, std::move(refused), accepts_gzip);
    }
    return MHD_YES;
  }
  if (*upload_size != 0) {
    *upload_size = 0;  // a body of a GET means nothing here
    return MHD_YES;
  }
  RequestTarget target = DecodeTarget(exchange->target);
  HttpRequest request;
  request.path = std::move(target.path);
  request.query = std::move(target.query);
  request.accepts_gzip = accepts_gzip;
  if (const char* tag = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "If-None-Match"))
    request.if_none_match = tag;
  try {
    return Queue(connection, context.handler(request), accepts_gzip);
  } catch (...) {
    // The reason stays in the server; the client learns only that it failed.
    return Queue(connection, PlainReply(500, "internal error"), accepts_gzip);
  }
}

// So many idle clients need as many descriptors: the soft limit goes up to the hard one.
void RaiseDescriptorLimit(unsigned wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= wanted + 64) return;
  limit.rlim_cur =
      limit.rlim_max == RLIM_INFINITY ? wanted + 64 : std::min<rlim_t>(limit.rlim_max, wanted + 64);
  setrlimit(RLIMIT_NOFILE, &limit);
}

// The first address `host` names (an address as written, or a name
// resolved), with `port`.
sockaddr_storage AddressOf(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int failed =
      host.empty() ? EAI_NONAME
                   : getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (failed != 0)
    throw std::runtime_error("cannot listen on " + host + ": " + gai_strerror(failed));
  sockaddr_storage address{};
  std::memcpy(&address, found->ai_addr, found->ai_addrlen);
  freeaddrinfo(found);
  return address;
}

// Each parameter and header is a record of the library's (some 64 bytes)
// in the connection's memory, and it gives half of that memory to reading:
// room for the records of a request line of the limit's size made all of
// "a&" (one in two bytes), twice over, so that one over the limit is still
// answered (414, 431) rather than left without a reply. Memory untouched
// is no memory used: an idle connection costs no more with it.
std::size_t ConnectionMemory(std::size_t header_bytes) { return header_bytes / 2 * 64 * 2 * 2; }

}  // namespace

struct HttpServer::Daemon {
  Daemon(const HttpHandler& handler, const ServerLimits& limits)
      : deadlines(std::chrono::seconds(limits.request_timeout_s)),
        context{handler, limits.header_bytes, deadlines} {}
  RequestDeadlines deadlines;
  Context context;
  MHD_Daemon* daemon = nullptr;
  ~Daemon() {
    // Before the deadlines go: the library tells of each connection it closes.
    if (daemon != nullptr) MHD_stop_daemon(daemon);
  }
};

HttpServer::HttpServer(const std::string& host, std::uint16_t port, HttpHandler handler,
                       const ServerLimits& limits)
    : handler_(std::move(handler)), daemon_(std::make_unique<Daemon>(handler_, limits)) {
  const sockaddr_storage address = AddressOf(host, port);
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL;
  if (address.ss_family == AF_INET6) flags |= MHD_USE_IPv6;
  RaiseDescriptorLimit(limits.connections);
  void* context = &daemon_->context;
  daemon_->daemon = MHD_start_daemon(
      flags, port, nullptr, nullptr, Answer, context, MHD_OPTION_SOCK_ADDR, &address,
      MHD_OPTION_THREAD_POOL_SIZE, limits.threads, MHD_OPTION_CONNECTION_LIMIT, limits.connections,
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits.connections_per_address,
      MHD_OPTION_CONNECTION_TIMEOUT, limits.idle_timeout_s, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
      ConnectionMemory(limits.header_bytes), MHD_OPTION_URI_LOG_CALLBACK, BeginExchange, nullptr,
      MHD_OPTION_NOTIFY_COMPLETED, EndExchange, context, MHD_OPTION_NOTIFY_CONNECTION,
      NoteConnection, context, MHD_OPTION_END);
  if (daemon_->daemon == nullptr)
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " +
                             std::strerror(errno));
}

HttpServer::~HttpServer() = default;

std::uint16_t HttpServer::Port() const {
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_->daemon, MHD_DAEMON_INFO_BIND_PORT);
  return info != nullptr ? info->port : 0;
}

}  // namespace serve
