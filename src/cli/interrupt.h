// SIGINT and SIGTERM on the command line: the handler only notes the
// signal, and the program ends the way it always does, so the port is
// closed cleanly (its exclusive mark cleared) and a running readout keeps
// its rows. A readout polls InterruptRequested() between blocks; the event
// loop's waits and the script runner look at it too. The exit status
// after an interrupt is 128 + the signal's number.
#pragma once

namespace cli {

// Installs the handlers of SIGINT and SIGTERM (once per program). After an
// interrupt, standard input reads as ended, so a script or question that
// waits for the next line ends.
void InstallInterruptHandlers();
// True once SIGINT or SIGTERM came.
bool InterruptRequested();
// 130 after SIGINT, 143 after SIGTERM (the later one if both came); 0 before
// any interrupt.
int InterruptExitStatus();

}  // namespace cli
