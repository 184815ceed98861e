// A host name looked up with a deadline. The system's resolver waits for a
// silent name server as long as its own settings say (10 s and more); a
// device server's line must give up within its connect time-out instead.
#pragma once

#include <netdb.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace port {

// getaddrinfo's signature: 0, or an EAI_ code.
using Resolve = std::function<int(const std::string& host, const std::string& service,
                                  const addrinfo& hints, addrinfo** found)>;

int SystemResolve(const std::string& host, const std::string& service, const addrinfo& hints,
                  addrinfo** found);

struct LookupResult {
  std::shared_ptr<const addrinfo> addresses;  // set when it was found
  int error = 0;                              // EAI_ code when it was not
  int system_errno = 0;                       // for EAI_SYSTEM
  bool timed_out = false;                     // the limit passed first
};

// Runs `resolve` on a thread of its own and waits for it up to `limit`; a
// lookup still under way then is left to end by itself, its answer dropped.
LookupResult LookUp(const std::string& host, const std::string& service, const addrinfo& hints,
                    std::chrono::milliseconds limit, const Resolve& resolve = SystemResolve);

}  // namespace port
