#include "gui/interrupt_notifier.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <utility>

#include <QSocketNotifier>

namespace gui {
namespace {

// The pipe's ends; the handler may touch nothing else.
int g_pipe[2] = {-1, -1};

extern "C" void WriteSignal(int signal_number) {
  const unsigned char byte = static_cast<unsigned char>(signal_number);
  // A full pipe already holds an interrupt that has not been seen.
  [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
}

void Handle(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

InterruptNotifier::InterruptNotifier(std::function<void(int)> interrupted)
    : interrupted_(std::move(interrupted)) {
  if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    unsigned char byte = 0;
    while (read(g_pipe[0], &byte, 1) == 1) interrupted_(byte);
  });
  Handle(WriteSignal);
}

InterruptNotifier::~InterruptNotifier() { Handle(SIG_DFL); }

}  // namespace gui
