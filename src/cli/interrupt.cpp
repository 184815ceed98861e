#include "cli/interrupt.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace cli {
namespace {

// What a signal handler may touch: the signal's number, and the descriptor
// that takes standard input's place.
volatile std::sig_atomic_t g_signal = 0;
int g_ended_input = -1;

extern "C" void NoteInterrupt(int signal_number) {
  g_signal = signal_number;
  // A read of standard input that waits (libstdc++ retries it after the
  // signal) now meets the end of /dev/null.
  if (g_ended_input >= 0) dup2(g_ended_input, STDIN_FILENO);
}

}  // namespace

void InstallInterruptHandlers() {
  if (g_ended_input < 0) g_ended_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  struct sigaction action {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in the kernel returns, and the loops around it
  // look at the flag.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() { return g_signal != 0; }

int InterruptExitStatus() { return g_signal == 0 ? 0 : 128 + g_signal; }

}  // namespace cli
