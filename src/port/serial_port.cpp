#include "port/serial_port.h"

#include <cerrno>
#include <system_error>

namespace port {

ReadEnd EndOfRead(std::size_t got, std::size_t asked, const ReadTimeouts& timeouts,
                  bool interval_ended) {
  if (got == asked) return ReadEnd::full;
  if (interval_ended || (got == 0 && timeouts.interval_ms == 0)) return ReadEnd::quiet;
  return ReadEnd::time_limit;
}

OpenError OpenErrorFromErrno(int error) {
  const auto cause = [error] {
    switch (error) {
      case ENOENT:   // no such path
      case ENOTDIR:  // a part of the path is no folder
      case ENXIO:
      case ENODEV:
      case EIO:    // a serial device node with no hardware behind it
      case ELOOP:  // a link that points back at itself leads to no device
      // A TCP line: nothing listens at the address, or nothing answers.
      case ECONNREFUSED:
      case ETIMEDOUT:
      case EHOSTUNREACH:
      case ENETUNREACH: return OpenCause::no_device;
      case EACCES:
      case EPERM: return OpenCause::permission_denied;
      case EBUSY:        // another open holds the terminal's exclusive mark
      case EWOULDBLOCK:  // another program holds the lock (EAGAIN too)
        return OpenCause::busy;
      case ENOTTY:  // opened, but it has no line settings
      case EISDIR: return OpenCause::not_a_terminal;
      default: return OpenCause::other;
    }
  }();
  return {cause, std::system_category().message(error)};
}

}  // namespace port
