// What the benches that run the programs share: the floor the protocol
// leaves at a line's rate, the programs as child processes with what they
// took (wall time, CPU time, peak resident memory), and datalogger-sim on
// its pseudo-terminal.
//
// A pseudo-terminal does not pace what the program writes, and the bench
// simulator answers at once; so the floor of a block is the program's wait
// before the request plus the reply's time on the line, and the floor of a
// timed read is its wait, the reply having arrived meanwhile (unless the
// reply is the longer of the two).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "link/command_table.h"
#include "port/clock.h"

extern char** environ;

namespace bench {

// ---- The floor, from the protocol ----

inline double LineSeconds(std::size_t bytes, std::uint32_t baud) {
  return static_cast<double>(bytes) * 10.0 / baud;  // 10 bits a byte
}

// A timed read: the reply goes on the line as the request arrives, while the
// program waits; the read ends when both the wait and the reply are over.
inline double TimedReadFloor(std::string_view letters, std::uint32_t baud) {
  const devlink::CommandRow& command = devlink::Command(letters);
  return std::max(command.wait_ms / 1000.0, LineSeconds(command.reply_length, baud));
}

// One "RR" block: the wait before the request, then the reply on the line.
inline double BlockFloor(std::uint32_t baud) {
  const devlink::CommandRow& command = devlink::Command("RR");
  return command.wait_ms / 1000.0 + LineSeconds(command.reply_length, baud);
}

// ---- Child processes ----

[[noreturn]] inline void Fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) Fail("pipe2");
    read = fds[0];
    write = fds[1];
  }
};

inline void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// What one process took, from wait4.
struct Usage {
  double wall_s = 0;
  double cpu_s = 0;  // user + system
  long peak_rss_kib = 0;
  int exit_code = -1;  // -1: killed by a signal
};

inline double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

class Child {
 public:
  // Starts `argv` with the given descriptors as its standard input and
  // output (-1: /dev/null) and standard error to /dev/null.
  Child(const std::vector<std::string>& argv, int in, int out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0) {
      posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (out >= 0) {
      posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    start_us_ = port::SystemClock().MonotonicUs();
    const int failed = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
      errno = failed;
      Fail(argv[0]);
    }
  }
  ~Child() {
    if (pid_ > 0) Wait();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  Usage Wait() {
    int status = 0;
    rusage usage{};
    while (wait4(pid_, &status, 0, &usage) < 0)
      if (errno != EINTR) Fail("wait4");
    pid_ = -1;
    Usage result;
    result.wall_s = static_cast<double>(port::SystemClock().MonotonicUs() - start_us_) / 1e6;
    result.cpu_s = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    result.peak_rss_kib = usage.ru_maxrss;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }

 private:
  pid_t pid_ = -1;
  std::int64_t start_us_ = 0;
};

struct Programs {
  std::string cli;
  std::string sim;
  std::size_t fifo = 16;  // the simulator's receive FIFO
};

// datalogger-sim with the bench bus of `sectors`, paced at `baud`; it stops
// when its standard input closes.
class Simulator {
 public:
  Simulator(const Programs& programs, int sectors, std::uint32_t baud) {
    Pipe in;
    Pipe out;
    stop_ = in.write;
    child_.emplace(
        std::vector<std::string>{programs.sim, "--scenario", "bench-" + std::to_string(sectors),
                                 "--baud", std::to_string(baud), "--fifo",
                                 std::to_string(programs.fifo), "--until-stdin-closes"},
        in.read, out.write);
    CloseFd(in.read);
    CloseFd(out.write);
    // The first line is the device path.
    char c = 0;
    while (::read(out.read, &c, 1) == 1 && c != '\n') path_.push_back(c);
    CloseFd(out.read);
    if (path_.empty()) throw std::runtime_error("datalogger-sim printed no device path");
  }
  ~Simulator() {
    if (child_) Stop();
  }
  const std::string& path() const { return path_; }
  Usage Stop() {
    CloseFd(stop_);
    Usage usage = child_->Wait();
    child_.reset();
    return usage;
  }

 private:
  std::optional<Child> child_;
  int stop_ = -1;
  std::string path_;
};

// Runs datalogger-cli on the port with `args`; its standard output goes to
// `out_file`.
inline Usage RunCli(const Programs& programs, const std::string& port_path,
                    const std::vector<std::string>& args, const std::filesystem::path& out_file) {
  const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) Fail(out_file.string());
  std::vector<std::string> argv{programs.cli, "--port", port_path};
  argv.insert(argv.end(), args.begin(), args.end());
  Child child(argv, -1, out);
  ::close(out);
  return child.Wait();
}

// The programs as the build folder `bin` holds them.
inline Programs ProgramsIn(const std::filesystem::path& bin, std::size_t fifo) {
  return Programs{(bin / "datalogger-cli").string(), (bin / "datalogger-sim").string(), fifo};
}

// A new folder /tmp/<bench>.XXXXXX for the files of a run; none, and why on
// standard error, when it cannot be made.
inline std::optional<std::filesystem::path> MakeWorkFolder(const std::string& bench) {
  std::string pattern = "/tmp/" + bench + ".XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror((bench + ": mkdtemp").c_str());
    return std::nullopt;
  }
  return pattern;
}

inline std::filesystem::path OwnFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

}  // namespace bench
