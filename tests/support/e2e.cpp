#include "support/e2e.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// The environment of this process with `changes` applied.
std::vector<std::string> Environment(
    const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : changes) replaced |= entry.rfind(name + "=", 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : changes) env.push_back(name + "=" + value);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Starts `program` with its standard streams on the given descriptors.
pid_t Spawn(const std::string& program, std::vector<std::string> args, int in, int out, int err,
            const std::vector<std::pair<std::string, std::string>>& env_changes = {},
            std::optional<std::uint64_t> file_size_limit = std::nullopt) {
  args.insert(args.begin(), program);
  std::vector<std::string> env = Environment(env_changes);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t by_default;
  sigemptyset(&by_default);
  sigaddset(&by_default, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &by_default);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  // The child takes the limits of this process as they are at the spawn;
  // this one writes nothing before they are back.
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  if (file_size_limit) {
    rlimit limited = previous;
    limited.rlim_cur = static_cast<rlim_t>(*file_size_limit);
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes,
                                Pointers(args).data(), Pointers(env).data());
  setrlimit(RLIMIT_FSIZE, &previous);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(error);
    return -1;
  }
  return pid;
}

// True when `pid` has ended within `limit_ms` (it is not reaped yet).
bool EndsWithin(pid_t pid, int limit_ms) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  // Without a pidfd there is no telling; the waitpid that follows blocks.
  if (pidfd < 0) return true;
  pollfd p{pidfd, POLLIN, 0};
  int ready;
  while ((ready = poll(&p, 1, limit_ms)) < 0 && errno == EINTR) {
  }
  close(pidfd);
  return ready != 0;
}

// The exit status of the ended `pid`; -1 if a signal ended it.
int Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One line from `fd`, waiting at most `limit_ms` for it.
std::string ReadLine(int fd, int limit_ms) {
  std::string line;
  char c = 0;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, limit_ms) <= 0) return {};
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    if (c == '\n') return line;
    line.push_back(c);
  }
}

// The full path of `program` on PATH; empty when it is not there.
std::string OnPath(const std::string& program) {
  const char* path = getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder) / program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

}  // namespace

SimProcess::SimProcess(const std::string& sim_path, std::vector<std::string> args) {
  args.push_back("--until-stdin-closes");
  args.push_back("--log-frames");
  args.push_back((dir_.path() / "frames.jsonl").string());
  args.push_back("--log-bytes");
  args.push_back((dir_.path() / "bytes.bin").string());
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  pid_ = Spawn(sim_path, args, in[0], out[1], STDERR_FILENO);
  close(in[0]);
  close(out[1]);
  stdin_fd_ = in[1];
  if (pid_ > 0) slave_path_ = ReadLine(out[0], kStateLimitMs);
  close(out[0]);
  if (pid_ > 0 && slave_path_.empty()) {
    ADD_FAILURE() << sim_path << " printed no device path";
    Stop();
  }
}

SimProcess::~SimProcess() { Stop(); }

int SimProcess::Stop() {
  if (stdin_fd_ >= 0) close(stdin_fd_);
  stdin_fd_ = -1;
  if (pid_ <= 0) return -1;
  if (!EndsWithin(pid_, kStateLimitMs)) kill(pid_, SIGTERM);
  if (!EndsWithin(pid_, kStateLimitMs)) {
    ADD_FAILURE() << "datalogger-sim does not stop; killed";
    kill(pid_, SIGKILL);
  }
  const int status = Reap(pid_);
  pid_ = -1;
  return status;
}

std::vector<LoggedFrame> SimProcess::Frames() const {
  std::vector<LoggedFrame> frames;
  std::istringstream lines(ReadFile(dir_.path() / "frames.jsonl"));
  for (std::string line; std::getline(lines, line);) {
    const auto json = JsonLine::parse(line, nullptr, false);
    if (json.is_discarded()) {
      ADD_FAILURE() << "frame log line is not JSON: " << line;
      continue;
    }
    frames.push_back(
        {json.value("address", -1), json.value("command", ""), json.value("payload", "")});
  }
  return frames;
}

TcpBridge::TcpBridge(const std::string& device_path) {
  const std::string socat = OnPath("socat");
  if (socat.empty()) {
    ADD_FAILURE() << "socat is not installed (Debian package socat; scripts/install-deps.sh)";
    return;
  }
  // socat says on which port it listens with -d -d; it goes on logging
  // there, so into a file rather than a pipe that nobody reads. -t 0: a
  // connection's process lets go of the device as soon as the connection
  // ends, so that it reads nothing meant for the next one.
  const fs::path log = dir_.path() / "socat.log";
  const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  pid_ = Spawn(socat,
               {"-d", "-d", "-t", "0", "TCP-LISTEN:0,bind=127.0.0.1,reuseaddr,fork",
                "FILE:" + device_path + ",rawer"},
               in, err, err);
  close(in);
  close(err);
  if (pid_ <= 0) return;
  const std::string listening = "listening on AF=2 127.0.0.1:";
  for (int waited_ms = 0; waited_ms < kStateLimitMs && location_.empty(); waited_ms += 20) {
    const std::string text = ReadFile(log);
    const std::size_t at = text.find(listening);
    const std::size_t end = at == std::string::npos ? at : text.find('\n', at);
    if (end != std::string::npos)
      location_ =
          "tcp://127.0.0.1:" + text.substr(at + listening.size(), end - at - listening.size());
    else if (EndsWithin(pid_, 20))
      break;
  }
  if (location_.empty()) ADD_FAILURE() << "socat does not listen: " << ReadFile(log);
}

TcpBridge::~TcpBridge() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  if (!EndsWithin(pid_, kStateLimitMs)) kill(pid_, SIGKILL);
  Reap(pid_);
}

std::string SimProcess::Bytes() const { return ReadFile(dir_.path() / "bytes.bin"); }

std::vector<JsonLine> CliResult::Lines() const {
  std::vector<JsonLine> lines;
  std::istringstream text(out);
  for (std::string line; std::getline(text, line);) {
    auto json = JsonLine::parse(line, nullptr, false);
    if (json.is_discarded())
      ADD_FAILURE() << "output line is not JSON: " << line;
    else
      lines.push_back(std::move(json));
  }
  return lines;
}

CliRun Args(std::vector<std::string> args) {
  CliRun run;
  run.args = std::move(args);
  return run;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

CliResult RunCli(const std::string& cli_path, const CliRun& run, int limit_s,
                 const std::function<void(pid_t)>& while_running) {
  TempDir dir;
  const fs::path in_path = dir.path() / "stdin";
  const fs::path out_path = dir.path() / "stdout";
  const fs::path err_path = dir.path() / "stderr";
  std::ofstream(in_path, std::ios::binary) << run.input;
  const int in = open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  CliResult result;
  if (in >= 0 && out >= 0 && err >= 0) {
    const pid_t pid = Spawn(cli_path, run.args, in, out, err, run.env, run.file_size_limit);
    if (pid > 0) {
      if (while_running) while_running(pid);
      if (!EndsWithin(pid, limit_s * 1000)) {
        ADD_FAILURE() << cli_path << " still running after " << limit_s << " s; killed";
        kill(pid, SIGKILL);
      }
      result.status = Reap(pid);
    }
  } else {
    ADD_FAILURE() << "cannot set up the standard streams in " << dir.path();
  }
  for (int fd : {in, out, err})
    if (fd >= 0) close(fd);
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

CliResult RunScript(const std::string& cli_path, const std::string& port,
                    const std::string& script) {
  return RunCli(cli_path, {{"--port", port, "script", "-"}, script, {}});
}

std::string IncompleteFilePath(const std::string& err) {
  const std::string mark = "datalogger-cli: download: incomplete file: ";
  const std::size_t at = err.find(mark);
  if (at == std::string::npos) return "";
  const std::size_t start = at + mark.size();
  return err.substr(start, err.find('\n', start) - start);
}

bool WaitUntil(const std::function<bool()>& condition, int limit_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::optional<std::uint32_t> MeasurementNumber(const std::string& cli_path,
                                               const std::string& port) {
  const std::string mark = "measurement number: ";
  const CliResult state = RunCli(cli_path, Args({"--port", port, "state"}));
  const std::size_t at = state.out.find(mark);
  if (state.status != 0 || at == std::string::npos) return std::nullopt;
  return static_cast<std::uint32_t>(std::stoul(state.out.substr(at + mark.size())));
}

bool WaitForRecords(const std::string& cli_path, const std::string& port, std::uint32_t count) {
  return WaitUntil([&] { return MeasurementNumber(cli_path, port).value_or(0) >= count; });
}

bool HoldsOpen(pid_t pid, const std::string& path) {
  std::error_code ec;
  const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : fs::directory_iterator(fds, ec)) {
    std::error_code link_ec;
    if (fs::read_symlink(entry.path(), link_ec) == path) return true;
  }
  return false;
}

std::optional<std::string> OpenAsNobody(const std::string& path) {
  if (geteuid() != 0) return "not root";
  const pid_t child = fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(255);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    _exit(fd >= 0 ? 0 : errno);
  }
  if (child < 0) return std::string("fork: ") + std::strerror(errno);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return "the child did not end";
  const int code = WEXITSTATUS(status);
  if (code == 0) return std::nullopt;
  if (code == 255) return "cannot become nobody";
  return std::strerror(code);
}

}  // namespace testing_support
