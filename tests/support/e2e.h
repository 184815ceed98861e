// End-to-end helpers: datalogger-sim on a real pseudo-terminal and
// datalogger-cli run against it as separate processes. The programs' paths
// are passed in (the tests of tests/e2e and tests/cli have them as
// DATALOGGER_SIM and DATALOGGER_CLI).
#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace testing_support {

using JsonLine = nlohmann::ordered_json;

// A frame that the simulator received (its --log-frames line).
struct LoggedFrame {
  int address = 0;
  std::string command;
  std::string payload;  // UTF-8, bytes 0x80 to 0xFF as U+0080 to U+00FF
};

// A running datalogger-sim. It is started with --until-stdin-closes,
// --log-frames and --log-bytes, so the helper can end it and read what it
// received.
class SimProcess {
 public:
  // Starts the simulator with `args` and waits (at most 30 s) for the slave
  // path it prints. Fails the test (ADD_FAILURE) and leaves slave_path()
  // empty when it does not start.
  explicit SimProcess(const std::string& sim_path, std::vector<std::string> args = {});
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool running() const { return pid_ > 0; }
  const std::string& slave_path() const { return slave_path_; }
  pid_t pid() const { return pid_; }
  // Every frame received so far, in order.
  std::vector<LoggedFrame> Frames() const;
  // Every byte received so far, frames or not, in order (--log-bytes).
  std::string Bytes() const;
  // Ends the simulator (end of its standard input; SIGTERM, then SIGKILL if
  // it lingers) and returns its exit status (-1 if it died of a signal).
  int Stop();

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  std::string slave_path_;
};

// socat between a TCP port on 127.0.0.1 and a device (the simulator's
// pseudo-terminal), as a serial device server in raw TCP mode offers its
// line; every connection opens the device afresh. socat comes from Debian's
// package socat: without it the test fails (ADD_FAILURE), and location()
// is empty.
class TcpBridge {
 public:
  explicit TcpBridge(const std::string& device_path);
  ~TcpBridge();
  TcpBridge(const TcpBridge&) = delete;
  TcpBridge& operator=(const TcpBridge&) = delete;

  // tcp://127.0.0.1:PORT
  const std::string& location() const { return location_; }

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  std::string location_;
};

struct CliRun {
  std::vector<std::string> args;                         // after the program name
  std::string input;                                     // standard input
  std::vector<std::pair<std::string, std::string>> env;  // set for this run
  // RLIMIT_FSIZE of the run (`ulimit -f`), with SIGXFSZ at its default
  // action as a shell leaves it; none when empty.
  std::optional<std::uint64_t> file_size_limit = std::nullopt;
};

struct CliResult {
  int status = -1;  // exit status; -1 if killed (a signal, or over the time limit)
  std::string out;
  std::string err;
  // The standard output as JSON Lines; a line that is not JSON fails the test.
  std::vector<JsonLine> Lines() const;
};

// A run with these arguments, no input and the environment as it is.
CliRun Args(std::vector<std::string> args);

// What `text` holds up to its first newline.
std::string FirstLine(const std::string& text);

// Runs datalogger-cli to its end, at most `limit_s` seconds. While it runs,
// `while_running` gets its process id (to send it a signal, say).
CliResult RunCli(const std::string& cli_path, const CliRun& run, int limit_s = 120,
                 const std::function<void(pid_t)>& while_running = {});
// `datalogger-cli --port PORT script -` with `script` on standard input.
CliResult RunScript(const std::string& cli_path, const std::string& port,
                    const std::string& script);

// The path that `download` names on standard error for a readout stopped
// short ("" when it names none).
std::string IncompleteFilePath(const std::string& err);

// How long a wait for a state may take before the test takes it for a hang:
// long enough for a loaded machine of two cores.
constexpr int kStateLimitMs = 30'000;

// Waits (at most `limit_ms`) until `condition` holds; true if it did.
bool WaitUntil(const std::function<bool()>& condition, int limit_ms = kStateLimitMs);
// The measurement number (one up a record) of the logger at the start-up
// address on `port`, as `state` reads it; nullopt when it tells none.
std::optional<std::uint32_t> MeasurementNumber(const std::string& cli_path,
                                               const std::string& port);
// Waits until that measurement number is at least `count`; true if it came.
bool WaitForRecords(const std::string& cli_path, const std::string& port, std::uint32_t count);
// Whether process `pid` has `path` open.
bool HoldsOpen(pid_t pid, const std::string& path);

// Tries to open `path` for reading and writing as the user nobody (uid
// 65534), as another user's program would open a port: nullopt when it
// opened, else the system's reason. Only root can become nobody; without
// root the answer is "not root".
std::optional<std::string> OpenAsNobody(const std::string& path);

}  // namespace testing_support
