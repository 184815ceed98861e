#include "serve/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "serve/gzip.h"

namespace serve {
namespace {

constexpr std::size_t kSmallestWorthGzip = 256;

MHD_Result AddHeaderSize(void* cls, MHD_ValueKind /*kind*/, const char* key, const char* value) {
  // "Name: value" and its line end.
  *static_cast<std::size_t*>(cls) += std::strlen(key) + 2 + (value ? std::strlen(value) : 0) + 2;
  return MHD_YES;
}

MHD_Result AddQueryValue(void* cls, MHD_ValueKind /*kind*/, const char* key, const char* value) {
  auto& query = *static_cast<std::map<std::string, std::string>*>(cls);
  query.emplace(key, value ? value : "");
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

// Called by the library for each request; nothing may throw through it.
struct Limited {
  const HttpHandler& handler;
  std::size_t header_bytes;
};

MHD_Result Answer(void* cls, MHD_Connection* connection, const char* url, const char* method,
                  const char* /*version*/, const char* /*upload*/, std::size_t* upload_size,
                  void** /*state*/) {
  const auto& limited = *static_cast<const Limited*>(cls);
  const bool accepts_gzip = AcceptsGzip(connection);
  // What fits the connection's memory may still be over the limit of the
  // headers; the library refuses what does not fit.
  std::size_t header_size = std::strlen(method) + std::strlen(url) + 12;
  MHD_get_connection_values(connection, MHD_HEADER_KIND, AddHeaderSize, &header_size);
  MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, AddHeaderSize, &header_size);
  if (header_size > limited.header_bytes)
    return Queue(connection, PlainReply(431, "request headers too large"), accepts_gzip);
  if (std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0) {
    *upload_size = 0;
    HttpReply refused = PlainReply(405, "only GET and HEAD are answered here");
    refused.headers.emplace_back("Allow", "GET, HEAD");
    return Queue(connection, std::move(refused), accepts_gzip);
  }
  HttpRequest request;
  request.path = url;
  request.accepts_gzip = accepts_gzip;
  if (const char* tag = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "If-None-Match"))
    request.if_none_match = tag;
  MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, AddQueryValue, &request.query);
  try {
    return Queue(connection, limited.handler(request), accepts_gzip);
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

}  // namespace

struct HttpServer::Daemon {
  explicit Daemon(const HttpHandler& handler, std::size_t header_bytes)
      : limited{handler, header_bytes} {}
  Limited limited;
  MHD_Daemon* daemon = nullptr;
  ~Daemon() {
    if (daemon != nullptr) MHD_stop_daemon(daemon);
  }
};

HttpServer::HttpServer(const std::string& host, std::uint16_t port, HttpHandler handler,
                       const ServerLimits& limits)
    : handler_(std::move(handler)),
      daemon_(std::make_unique<Daemon>(handler_, limits.header_bytes)) {
  sockaddr_storage address{};
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL;
  if (auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
      inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
  } else if (auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
             inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    flags |= MHD_USE_IPv6;
  } else {
    throw std::runtime_error("cannot listen on " + host + ": not an IP address");
  }
  RaiseDescriptorLimit(limits.connections);
  // The request line and the headers live in the connection's memory; past
  // the cap the library answers 414 or 431 itself. Half of the memory is
  // the read buffer, the rest builds the reply.
  daemon_->daemon = MHD_start_daemon(
      flags, port, nullptr, nullptr, Answer, &daemon_->limited, MHD_OPTION_SOCK_ADDR, &address,
      MHD_OPTION_THREAD_POOL_SIZE, limits.threads, MHD_OPTION_CONNECTION_LIMIT, limits.connections,
      MHD_OPTION_CONNECTION_TIMEOUT, limits.idle_timeout_s, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
      limits.header_bytes * 2, MHD_OPTION_END);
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
