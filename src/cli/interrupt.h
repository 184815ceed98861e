// SIGINT and SIGTERM end a long subcommand cleanly: the handler only notes
// the signal, and the work asks between its steps whether one came.
#pragma once

#include <signal.h>

#include <csignal>

namespace cli {

namespace interrupt_detail {
inline volatile std::sig_atomic_t received = 0;
inline void Note(int signal_number) { received = signal_number; }
}  // namespace interrupt_detail

inline void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = interrupt_detail::Note;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

inline bool InterruptRequested() { return interrupt_detail::received != 0; }

// 128 + the signal's number, as a shell reports a program the signal ended:
// 130 for SIGINT, 143 for SIGTERM.
inline int InterruptExitStatus() { return 128 + interrupt_detail::received; }

}  // namespace cli
