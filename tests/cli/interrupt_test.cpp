// SIGINT and SIGTERM on the command line: noted, never fatal; they set the
// exit status, end a wait for standard input, and cut the event loop's
// waits short.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cli/event_loop.h"
#include "cli/interrupt.h"
#include "support/form_fixture.h"

namespace {

// In a child process, since the flag stays for the program's life: the
// handlers installed, `signal_number` raised (none for 0), then standard
// input read, which a pipe that nobody writes would block. The child's
// exit status is InterruptExitStatus(), or 1 when the read did not end.
int ChildStatusAfter(int signal_number) {
  int input[2];
  if (pipe(input) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    dup2(input[0], STDIN_FILENO);
    cli::InstallInterruptHandlers();
    if (signal_number != 0) {
      raise(signal_number);
      char byte = 0;
      if (read(STDIN_FILENO, &byte, 1) != 0) _exit(1);
    }
    _exit(cli::InterruptRequested() == (signal_number != 0) ? cli::InterruptExitStatus() : 2);
  }
  close(input[0]);
  int status = 0;
  waitpid(child, &status, 0);
  close(input[1]);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Interrupt, EachSignalGivesItsStatusAndEndsTheInput) {
  struct Case {
    const char* name;
    int signal_number;
    int status;
  };
  for (const Case& c :
       {Case{"none", 0, 0}, Case{"SIGINT", SIGINT, 130}, Case{"SIGTERM", SIGTERM, 143}})
    EXPECT_EQ(ChildStatusAfter(c.signal_number), c.status) << c.name;
}

TEST(Interrupt, TheEventLoopsWaitEndsAtTheInterrupt) {
  testing_support::FormFixture f;
  // The interrupt comes one second in.
  auto interrupted = [&f] { return f.clock.MonotonicUs() >= 1'000'000; };
  cli::EventLoop loop(*f.form, f.clock, interrupted);
  loop.Wait(60'000);
  EXPECT_LT(f.clock.MonotonicUs(), 1'100'000);
  EXPECT_TRUE(loop.Interrupted());
}

}  // namespace
