// Test failures that name why a port did not open, instead of raw bytes.
#pragma once

#include <ostream>

#include "port/serial_port.h"

namespace port {

inline void PrintTo(OpenCause cause, std::ostream* out) {
  switch (cause) {
    case OpenCause::no_device: *out << "no_device"; return;
    case OpenCause::permission_denied: *out << "permission_denied"; return;
    case OpenCause::busy: *out << "busy"; return;
    case OpenCause::not_a_terminal: *out << "not_a_terminal"; return;
    case OpenCause::other: *out << "other"; return;
  }
  *out << "cause " << static_cast<int>(cause);
}

inline void PrintTo(const OpenError& error, std::ostream* out) {
  PrintTo(error.cause, out);
  *out << " (" << error.system_text << ")";
}

}  // namespace port
