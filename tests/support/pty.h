// A pseudo-terminal for tests: the test holds the master side and plays the
// device; the program under test opens the slave path.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace testing_support {

// How long the test waits for bytes on their way through the terminal:
// only a hang takes longer, on a loaded machine too.
constexpr int kPtyWaitMs = 30'000;

struct Pty {
  int master = -1;
  std::string slave;

  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) return;
    char name[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
      CloseMaster();
      return;
    }
    slave = name;
  }
  ~Pty() { CloseMaster(); }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  bool ok() const { return master >= 0; }
  void CloseMaster() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  void Send(const std::string& bytes) const {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Waits until the slave side, open in this process, holds at least
  // `count` bytes for its reader: what the master writes gets there a
  // moment later. True if they came.
  bool WaitForSlaveInput(int count) const {
    int slave_fd = -1;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
      std::error_code link_ec;
      if (std::filesystem::read_symlink(entry.path(), link_ec) == slave)
        slave_fd = std::stoi(entry.path().filename().string());
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPtyWaitMs);
    int queued = 0;
    while (slave_fd >= 0 && ioctl(slave_fd, FIONREAD, &queued) == 0 && queued < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return queued >= count;
  }
};

}  // namespace testing_support
