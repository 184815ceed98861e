// A line that goes in the middle of an exchange, on a real pseudo-terminal
// and a real TCP connection: the far side reads the request and then goes
// (closes the master side, ends or resets the connection). The read ends
// as a gone line, not as silence, and the window says the line is gone.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/form.h"
#include "link/command_table.h"
#include "logger/logger_reads.h"
#include "port/clock.h"
#include "port/line_port.h"
#include "support/form_fixture.h"
#include "support/pty.h"
#include "support/tcp_server.h"

namespace {

using testing_support::Pty;
using testing_support::TcpPeer;
using testing_support::TcpTestServer;

std::string LineGoneBox(const std::string& port) {
  return "the port " + port +
         " is not open: its line is gone (the device was unplugged or switched off) - plug it in "
         "and choose the port again in the menu \"Select Com Port\"";
}

// The window on the line at `location`, started as the program starts.
struct WindowOnLine {
  explicit WindowOnLine(const std::string& location) {
    app::FormOptions options;
    options.startup_device = location;
    form =
        std::make_unique<app::TForm1>(services, clock, std::make_unique<port::LinePort>(), options);
    form->Create();
  }
  // Clicks "data logger state" while `far_side` plays the device.
  void ReadStateWhile(const std::function<void()>& far_side) {
    services.Clear();
    std::thread device(far_side);
    form->read_info.Click();
    device.join();
  }
  port::SystemClock clock;
  testing_support::RecordingServices services;
  std::unique_ptr<app::TForm1> form;
};

// What the master side reads until `count` bytes came or 2 s pass quietly.
void ReadRequest(int master, std::size_t count) {
  std::size_t got = 0;
  char buffer[256];
  pollfd p{master, POLLIN, 0};
  while (got < count && poll(&p, 1, 2000) > 0) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) return;
    got += static_cast<std::size_t>(n);
  }
}

const std::size_t kStateRequest = devlink::FrameLength(devlink::Command("DI"));

TEST(LineGone, APseudoTerminalClosedMidExchangeIsAGoneLine) {
  Pty pty;
  ASSERT_TRUE(pty.ok()) << "posix_openpt failed";
  WindowOnLine w(pty.slave);
  ASSERT_TRUE(w.form->Link().IsOpen());
  w.ReadStateWhile([&] {
    ReadRequest(pty.master, kStateRequest);
    pty.CloseMaster();
  });
  EXPECT_TRUE(w.form->Link().LineGone());
  EXPECT_EQ(w.services.Messages(), std::vector<std::string>{LineGoneBox(pty.slave)});
  // The next exchange finds the line gone at once, and says so again.
  EXPECT_EQ(logger::ReadLoggerState(w.form->Link()).Status, devlink::Outcome::line_gone);
}

TEST(LineGone, ATcpConnectionEndedMidExchangeIsAGoneLine) {
  struct Ending {
    const char* name;
    void (TcpPeer::*end)();
  };
  for (const Ending& e : {Ending{"closed", &TcpPeer::Close}, Ending{"reset", &TcpPeer::Reset}}) {
    SCOPED_TRACE(e.name);
    TcpTestServer server;
    WindowOnLine w(server.Location());
    TcpPeer peer = server.Accept();
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(w.form->Link().IsOpen());
    w.ReadStateWhile([&] {
      EXPECT_EQ(peer.Receive(kStateRequest).size(), kStateRequest);
      (peer.*e.end)();
    });
    EXPECT_TRUE(w.form->Link().LineGone());
    EXPECT_EQ(w.services.Messages(), std::vector<std::string>{LineGoneBox(server.Location())});
    EXPECT_EQ(logger::ReadLoggerState(w.form->Link()).Status, devlink::Outcome::line_gone);
  }
}

}  // namespace
