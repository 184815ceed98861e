// SIGINT and SIGTERM in the window: the handler writes the signal's number
// into a pipe, and the notifier hands it to the event loop, where the
// window ends the way it always does (the port closed, its exclusive mark
// cleared). During a readout the loop runs between blocks, so the readout
// stops after its current block first.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace gui {

class InterruptNotifier {
 public:
  // `interrupted(signal_number)` runs on the event loop.
  explicit InterruptNotifier(std::function<void(int)> interrupted);
  // The signals end the program again, as before.
  ~InterruptNotifier();
  InterruptNotifier(const InterruptNotifier&) = delete;
  InterruptNotifier& operator=(const InterruptNotifier&) = delete;

 private:
  std::function<void(int)> interrupted_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace gui
