// The window program itself (offscreen) on datalogger-sim: SIGTERM or
// SIGINT ends its event loop, and the program ends the way a close does,
// closing the port, so another user's program can open it next.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/e2e.h"

namespace {

using testing_support::SimProcess;
using testing_support::TempDir;

struct SignalCase {
  const char* name;
  int signal_number;
  int status;
};

TEST(WindowSignal, SigtermOrSigintClosesThePortSoAnotherUserCanOpenIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to open the port as the user nobody";
  for (const SignalCase& c :
       {SignalCase{"SIGTERM", SIGTERM, 143}, SignalCase{"SIGINT", SIGINT, 130}}) {
    SCOPED_TRACE(c.name);
    SimProcess simulator(DATALOGGER_SIM);
    ASSERT_TRUE(simulator.running());
    const std::string slave = simulator.slave_path();
    // Every user may open the terminal, so only the exclusive mark decides.
    ASSERT_EQ(chmod(slave.c_str(), 0666), 0);
    // The window opens "com5" at start-up: a link of its port names.
    TempDir config;
    const std::filesystem::path ports = config.path() / "datalogger" / "ports";
    std::filesystem::create_directories(ports);
    std::filesystem::create_symlink(slave, ports / "com5");
    testing_support::CliRun run;
    run.env = {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_CONFIG_HOME", config.path().string()}};
    const auto result = testing_support::RunCli(DATALOGGER_WINDOW, run, 60, [&](pid_t pid) {
      EXPECT_TRUE(
          testing_support::WaitUntil([&] { return testing_support::HoldsOpen(pid, slave); }));
      // The port is marked for the window alone a moment after it opens it.
      EXPECT_TRUE(testing_support::WaitUntil([&] {
        return testing_support::OpenAsNobody(slave) == std::string("Device or resource busy");
      })) << testing_support::OpenAsNobody(slave).value_or("opened");
      kill(pid, c.signal_number);
    });
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(testing_support::OpenAsNobody(slave), std::nullopt);
  }
}

}  // namespace
