// The TCP line of a serial device server, against a server in the test on
// 127.0.0.1 that plays the device. Time bounds hold on a loaded machine: a
// read never ends before its limit, and ends within a generous margin
// after it.
#include "port/tcp_port.h"

#include <netinet/tcp.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "port/bytes.h"
#include "port_reads.h"
#include "support/open_error_printer.h"
#include "support/tcp_server.h"

namespace {

using namespace std::string_literals;
using port_test::Clock;
using std::chrono::milliseconds;
using testing_support::TcpPeer;
using testing_support::TcpTestServer;

// The port's end of its connection to `server`, found among this
// process's descriptors; -1 when there is none.
int SocketTo(const TcpTestServer& server) {
  for (int fd = 0; fd < 1024; ++fd) {
    sockaddr_in peer_address{};
    socklen_t size = sizeof peer_address;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer_address), &size) == 0 &&
        peer_address.sin_family == AF_INET && ntohs(peer_address.sin_port) == server.Port())
      return fd;
  }
  return -1;
}

// Waits until socket `fd` shows one of `events` (an error or hang-up
// always counts); true if it did.
bool Shows(int fd, short events) {
  pollfd p{fd, events, 0};
  int ready;
  while ((ready = poll(&p, 1, testing_support::kPeerWaitMs)) < 0 && errno == EINTR) {
  }
  return ready > 0;
}

class TcpPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(port.Open(server.Location()), std::nullopt) << server.Location();
    peer = server.Accept();
    ASSERT_TRUE(peer.ok());
  }

  // Runs one read of `count` bytes; returns the bytes and when it ended.
  std::string Read(std::size_t count, Clock::time_point* ended = nullptr) {
    return port_test::ReadFrom(port, count, ended);
  }

  TcpTestServer server;
  port::TcpPort port;
  TcpPeer peer;
};

// A server that took the connection and says nothing: every read ends at
// its limit, and the line stays usable for the reply that comes later.
TEST_F(TcpPortTest, ReadWithNoAnswerEndsAtTheTotalLimitAndTheLineStaysUsable) {
  port_test::ExpectReadsWithNoAnswerToEndAtTheTotalLimit(port);
  const std::string request =
      "\xFF\xFF\xFE"
      "DI";
  EXPECT_EQ(port.Write(port::AsBytes(request)), request.size());
  EXPECT_EQ(peer.Receive(request.size()), request);
  peer.Send("ok");
  port.SetReadTimeouts({200, 1, 2000});
  EXPECT_EQ(Read(2), "ok");
}

TEST_F(TcpPortTest, ReplyThatStopsReturnsOneIntervalAfterItsLastByte) {
  port_test::ExpectReplyThatStopsToReturnOneIntervalAfterItsLastByte(
      port, [&](const std::string& bytes) { peer.Send(bytes); });
  EXPECT_FALSE(port.LineGone());
}

TEST_F(TcpPortTest, CompleteReplyReturnsWithoutWaitingForATimeOut) {
  port_test::ExpectCompleteReplyWithoutWaitingForATimeOut(
      port, [&](const std::string& bytes) { peer.Send(bytes); });
}

// Raw mode: every byte value passes as it is, the telnet escape 0xFF and
// line ends included; what it means is for the decoders to judge.
TEST_F(TcpPortTest, EveryByteValuePassesBothWaysUnchanged) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  all += "\xFF\xFF\r\n\r\0\xFF\xFB\x01"s;
  EXPECT_EQ(port.Write(port::AsBytes(all)), all.size());
  port.DrainOutput();
  EXPECT_EQ(peer.Receive(all.size()), all);
  peer.Send(all);
  port.SetReadTimeouts({200, 1, 2000});
  EXPECT_EQ(Read(all.size()), all);
}

TEST_F(TcpPortTest, PurgeReceiveDropsWhatHasArrivedAndNothingAfter) {
  peer.Send("stale");
  // The bytes have reached the port's socket before the purge.
  ASSERT_TRUE(Shows(SocketTo(server), POLLIN));
  port.PurgeReceive();
  // Nothing was written, so the transmit purge has nothing to drop either.
  port.PurgeTransmit();
  EXPECT_FALSE(port.LineGone());
  peer.Send("fresh");
  port.SetReadTimeouts({200, 1, 2000});
  EXPECT_EQ(Read(5), "fresh");
}

// How the server can go: it closes the connection, or resets it.
struct Ending {
  const char* name;
  void (TcpPeer::*end)();
};
constexpr Ending kEndings[] = {{"closed", &TcpPeer::Close}, {"reset", &TcpPeer::Reset}};

TEST(TcpPort, AServerThatGoesMidReadIsAGoneLineAndNoHang) {
  for (const Ending& e : kEndings) {
    SCOPED_TRACE(e.name);
    TcpTestServer server;
    port::TcpPort port;
    ASSERT_EQ(port.Open(server.Location()), std::nullopt);
    TcpPeer peer = server.Accept();
    // An interval longer than a loaded machine takes for the pause.
    port.SetReadTimeouts({10'000, 1, 30'000});
    std::thread device([&] {
      peer.Send("par");
      std::this_thread::sleep_for(milliseconds{50});
      (peer.*e.end)();
    });
    std::vector<std::uint8_t> buffer(100);
    const auto start = Clock::now();
    EXPECT_EQ(port.Read(buffer), 0u);
    device.join();
    EXPECT_LT(Clock::now() - start, milliseconds{10'000});
    EXPECT_TRUE(port.LineGone());
    // Later reads fail at once too, and writes report nothing taken.
    EXPECT_EQ(port.Read(buffer), 0u);
    EXPECT_EQ(port.Write(port::AsBytes("x")), 0u);
    // Closing forgets the line.
    port.Close();
    EXPECT_FALSE(port.LineGone());
    EXPECT_FALSE(port.IsOpen());
  }
}

// Between two requests: the purge that opens the next request finds the
// line gone, and its write takes nothing.
TEST(TcpPort, AServerThatWentBetweenRequestsIsFoundByTheNext) {
  for (const Ending& e : kEndings) {
    SCOPED_TRACE(e.name);
    TcpTestServer server;
    port::TcpPort port;
    ASSERT_EQ(port.Open(server.Location()), std::nullopt);
    TcpPeer peer = server.Accept();
    // Found while connected: a reset socket has no peer any more.
    const int socket = SocketTo(server);
    peer.Send("left over");
    (peer.*e.end)();
    // The end has reached the port's socket.
    ASSERT_TRUE(Shows(socket, POLLRDHUP));
    port.DrainOutput();
    port.PurgeReceive();
    port.PurgeTransmit();
    EXPECT_TRUE(port.LineGone());
    EXPECT_EQ(port.Write(port::AsBytes("\xFF\xFE"
                                       "DI")),
              0u);
  }
}

// Looked at while idle, a connection the server closed or reset is gone
// without a request; one that brings bytes is not.
TEST(TcpPort, CheckLineFindsAServerThatWentWhileIdle) {
  for (const Ending& e : kEndings) {
    SCOPED_TRACE(e.name);
    TcpTestServer server;
    port::TcpPort port;
    ASSERT_EQ(port.Open(server.Location()), std::nullopt);
    TcpPeer peer = server.Accept();
    const int socket = SocketTo(server);
    peer.Send("x");
    ASSERT_TRUE(Shows(socket, POLLIN));
    EXPECT_FALSE(port.CheckLine());
    (peer.*e.end)();
    ASSERT_TRUE(Shows(socket, POLLRDHUP));
    EXPECT_TRUE(port.CheckLine());
    EXPECT_TRUE(port.LineGone());
  }
}

// Writes into a connection that the server has left fail with EPIPE or
// ECONNRESET; they must not raise SIGPIPE, which would end the program (and
// this test, as SIGPIPE keeps its default action here).
TEST(TcpPort, WritesToALeftConnectionAreAGoneLineNotASignal) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGPIPE, &default_action, &previous), 0);
  for (const Ending& e : kEndings) {
    SCOPED_TRACE(e.name);
    TcpTestServer server;
    port::TcpPort port;
    ASSERT_EQ(port.Open(server.Location()), std::nullopt);
    TcpPeer peer = server.Accept();
    const int socket = SocketTo(server);  // while it is connected
    (peer.*e.end)();
    // After a close the first write still goes out; the server answers it
    // with a reset, and the next one fails.
    std::size_t taken = port.Write(port::AsBytes("frame"));
    if (taken != 0) {
      ASSERT_TRUE(Shows(socket, POLLERR));
      taken = port.Write(port::AsBytes("frame"));
    }
    EXPECT_EQ(taken, 0u);
    EXPECT_TRUE(port.LineGone());
  }
  sigaction(SIGPIPE, &previous, nullptr);
}

// Locations that reach no server. A failed open leaves the port closed,
// and it then reads and writes nothing.
TEST(TcpPort, AFailedOpenNamesItsCause) {
  const TcpTestServer refusing(/*listening=*/false);
  // Backlog 0 takes one connection that nobody accepts; after it the
  // server drops every further attempt, so a connect waits in vain.
  const TcpTestServer full(/*listening=*/true, /*backlog=*/0);
  port::TcpPort first(milliseconds{30'000});
  ASSERT_EQ(first.Open(full.Location()), std::nullopt);
  const std::string refused = std::system_category().message(ECONNREFUSED);
  const std::string timed_out = std::system_category().message(ETIMEDOUT);
  struct Case {
    const char* name;
    std::string location;
    port::OpenCause cause;
    std::string system_text;  // empty: any text
    // The connect time-out: one that must end waits short, every other
    // one long enough that the lookup ends first on a loaded machine.
    milliseconds connect_timeout = milliseconds{30'000};
  };
  const Case cases[] = {
      {"refused", refusing.Location(), port::OpenCause::no_device, refused},
      {"no answer", full.Location(), port::OpenCause::no_device, timed_out, milliseconds{2000}},
      // Whether a name server answers here or not, the open fails soon.
      {"unknown host", "tcp://no-such-host.invalid:4001", port::OpenCause::no_device, "",
       milliseconds{300}},
      {"no port", "tcp://127.0.0.1", port::OpenCause::no_device, ""},
      {"port out of range", "tcp://127.0.0.1:65536", port::OpenCause::no_device, ""},
      {"IPv6 without brackets", "tcp://::1:4001", port::OpenCause::no_device, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port::TcpPort port(c.connect_timeout);
    const auto error = port.Open(c.location);
    ASSERT_NE(error, std::nullopt);
    EXPECT_EQ(error->cause, c.cause);
    if (c.system_text.empty())
      EXPECT_FALSE(error->system_text.empty());
    else
      EXPECT_EQ(error->system_text, c.system_text);
    EXPECT_FALSE(port.IsOpen());
    std::uint8_t buffer[4] = {};
    EXPECT_EQ(port.Read(buffer), 0u);
    EXPECT_EQ(port.Write(buffer), 0u);
    EXPECT_FALSE(port.LineGone());
  }
}

// A name server that does not answer holds the open no longer than the
// connect time-out; the lookup is left to end by itself.
TEST(TcpPort, ANameLookupThatDoesNotEndInTimeFailsTheOpen) {
  // It answers once the test has seen the open end (or after a hang's time).
  const auto answer = std::make_shared<std::promise<void>>();
  const auto finished = std::make_shared<std::atomic<bool>>(false);
  port::TcpPort port(milliseconds{200},
                     [finished, asked = answer->get_future().share()](
                         const std::string&, const std::string&, const addrinfo&, addrinfo**) {
                       asked.wait_for(milliseconds{testing_support::kPeerWaitMs});
                       *finished = true;
                       return EAI_AGAIN;
                     });
  const auto error = port.Open("tcp://silent.example:4001");
  EXPECT_FALSE(*finished);
  answer->set_value();
  ASSERT_NE(error, std::nullopt);
  EXPECT_EQ(error->cause, port::OpenCause::no_device);
  EXPECT_EQ(error->system_text, "the name silent.example was not found in time");
  EXPECT_FALSE(port.IsOpen());
}

// A connection that dies without a word is probed once it has been idle
// 30 s, and given up after 3 unanswered probes.
TEST_F(TcpPortTest, TheConnectionIsKeptAliveAndProbed) {
  const int found = SocketTo(server);
  ASSERT_GE(found, 0);
  const auto option = [&](int level, int name) {
    int value = -1;
    socklen_t size = sizeof value;
    getsockopt(found, level, name, &value, &size);
    return value;
  };
  EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), 30);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), 10);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPCNT), 3);
}

TEST_F(TcpPortTest, AnOpenPortDoesNotOpenTwice) {
  const auto again = port.Open(server.Location());
  ASSERT_NE(again, std::nullopt);
  EXPECT_EQ(again->cause, port::OpenCause::busy);
  EXPECT_TRUE(port.IsOpen());
  // Closed, it opens again, on a fresh connection.
  port.Close();
  ASSERT_EQ(port.Open(server.Location()), std::nullopt);
  TcpPeer fresh = server.Accept();
  ASSERT_TRUE(fresh.ok());
  fresh.Send("ok");
  port.SetReadTimeouts({200, 1, 2000});
  EXPECT_EQ(Read(2), "ok");
}

}  // namespace
