#include "app/port_messages.h"

#include "app/form.h"

namespace app::msg {
namespace {

std::string Cause(port::OpenCause cause) {
  switch (cause) {
    case port::OpenCause::no_device: return kPortNoDevice;
    case port::OpenCause::permission_denied: return kPortNotPermitted;
    case port::OpenCause::not_a_terminal: return kPortNotATerminal;
    case port::OpenCause::busy:
    case port::OpenCause::other: break;
  }
  return kPortNotOpened;
}

std::string Remedy(port::OpenCause cause, const std::optional<std::filesystem::path>& link) {
  switch (cause) {
    case port::OpenCause::no_device:
      return std::string(kCheckCable) + (link ? kCheckLink + link->string() : "");
    case port::OpenCause::permission_denied: return kJoinDialout;
    case port::OpenCause::not_a_terminal:
      return link ? kPointLink + link->string() + kAtTheDevice : "";
    case port::OpenCause::busy:
    case port::OpenCause::other: break;
  }
  return "";
}

}  // namespace

std::string PortOpenCause(const port::OpenError& error) {
  if (error.cause == port::OpenCause::busy) return "another program holds it";
  return Cause(error.cause) + " (" + error.system_text + ")";
}

std::string PortNotOpened(const std::string& port, const std::string& device,
                          const port::OpenError& error,
                          const std::optional<std::filesystem::path>& link) {
  if (error.cause == port::OpenCause::busy) return kPortUsed;
  const std::string where = port == device ? port : port + " (" + device + ")";
  return "Port " + where + ": " + Cause(error.cause) + " (" + error.system_text + ")" +
         Remedy(error.cause, link);
}

}  // namespace app::msg
