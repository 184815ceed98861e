#include "port/write_error.h"

#include <csignal>

namespace port {

std::string WriteErrorText(const std::error_code& error) {
  if (error == std::errc::no_space_on_device) return "disk full";
  if (error == std::errc::file_too_large) return "the file would exceed the size limit";
  return error.message();
}

std::string WriteErrorText(int system_errno) {
  return WriteErrorText(std::error_code(system_errno, std::generic_category()));
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace port
