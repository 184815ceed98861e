/*
 * Runs a blocking lookup on a detached thread and waits for it only up to a limit. Both sides
 * share one Pending, in which the thread stores its answer under the mutex before it sets done. A
 * caller that gives up leaves the thread to finish alone.
 */
#include "port/name_lookup.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace port {
namespace {

// What the lookup thread and its caller share; whichever lets go last
// frees it.
struct Pending {
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
  LookupResult result;
};

}  // namespace

int SystemResolve(const std::string& host, const std::string& service, const addrinfo& hints,
                  addrinfo** found) {
  return getaddrinfo(host.c_str(), service.c_str(), &hints, found);
}

LookupResult LookUp(const std::string& host, const std::string& service, const addrinfo& hints,
                    std::chrono::milliseconds limit, const Resolve& resolve) {
  auto pending = std::make_shared<Pending>();
  // Captured by value, since the thread may outlive the caller's arguments.
  std::thread([pending, host, service, hints, resolve] {
    addrinfo* found = nullptr;
    const int error = resolve(host, service, hints, &found);
    // Read before a further call can change errno.
    const int system_errno = errno;
    const std::lock_guard lock(pending->mutex);
    // After a time-out, this deleter still frees the late addresses.
    if (error == 0) pending->result.addresses.reset(found, &freeaddrinfo);
    pending->result.error = error;
    pending->result.system_errno = error == EAI_SYSTEM ? system_errno : 0;
    pending->done = true;
    pending->done_changed.notify_all();
  }).detach();
  std::unique_lock lock(pending->mutex);
  if (!pending->done_changed.wait_for(lock, limit, [&] { return pending->done; })) {
    LookupResult late;
    late.timed_out = true;
    return late;
  }
  return pending->result;
}

}  // namespace port
