// datalogger-sim: simulated devices on a pseudo-terminal. Prints the slave
// path (one line) and serves until SIGINT, SIGTERM or, when asked, the end
// of standard input.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "link/latin1_text.h"
#include "port/clock.h"
#include "port/port_names.h"
#include "sim/demo_bus.h"
#include "sim/pty_host.h"
#include "sim/sim_logger.h"

namespace {

namespace fs = std::filesystem;

// Parses the options, puts the devices on a bus, gives them their clocks and faults, then hands
// the bus to a PtyHost whose Serve loop runs the simulation. The handlers set on the host log
// frames and bytes and play the faults that concern the whole line, while the other faults are
// copied into each device beforehand. Arguments refused by main's own checks return 2 before a
// terminal exists; later failures return 1. Signals reach the loop through this pipe: the handler
// writes to one end and Serve polls the other, so a stop unwinds main normally and the destructors
// run.
int signal_pipe[2] = {-1, -1};

// Does no more than write(), which is async-signal-safe. The byte stays in the pipe, so a signal
// that lands just before Serve enters ppoll still ends that wait.
void OnSignal(int) {
  const char byte = 0;
  // Nothing to do if the pipe is full: a stop is already pending.
  [[maybe_unused]] const ssize_t n = write(signal_pipe[1], &byte, 1);
}

// The pipe must exist before the handlers are installed, or an early signal would write to
// descriptor -1 and be lost. O_NONBLOCK keeps the handler from hanging on a full pipe.
void CatchStopSignals() {
  if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe");
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// A port name linked to the slave for the run; the link goes when the run
// ends, unless someone has pointed the name elsewhere meanwhile.
class PortLink {
 public:
  // Replaces a symlink of that name but nothing else: with a regular file or a device node there,
  // create_symlink throws and main ends with 1.
  PortLink(fs::path link, const std::string& target) : link_(std::move(link)), target_(target) {
    fs::create_directories(link_.parent_path());
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link left by a killed run is found
    // too; a check that follows links would report nothing there, and create_symlink would then
    // fail.
    if (fs::is_symlink(fs::symlink_status(link_, ec))) fs::remove(link_);
    fs::create_symlink(target_, link_);
  }
  // Uses the error_code overloads because a destructor must not throw, least of all while an
  // exception unwinds main. If a second run has taken over com5, the target read here differs and
  // its link stays.
  ~PortLink() {
    std::error_code ec;
    if (fs::read_symlink(link_, ec) == target_ && !ec) fs::remove(link_, ec);
  }
  // A copy would remove the link at its own end, while the original still needs it.
  PortLink(const PortLink&) = delete;
  PortLink& operator=(const PortLink&) = delete;
  const fs::path& path() const { return link_; }

 private:
  fs::path link_;
  fs::path target_;
};

// "ADDRESS:ENTRY", e.g. "5:T0000005".
std::optional<std::pair<std::uint8_t, std::string>> ParseDevice(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  unsigned address = 0;
  const char* end = text.data() + colon;
  auto [last, ec] = std::from_chars(text.data(), end, address);
  // The number must fill everything before the colon: "5x:T1" stops early and "256:T1" is out of
  // range, so both give nullopt.
  if (ec != std::errc{} || last != end || address > 255 || colon == 0) return std::nullopt;
  // Only the first colon separates, so "5:A:B" gives address 5 and entry "A:B".
  return std::pair{static_cast<std::uint8_t>(address), text.substr(colon + 1)};
}

// Faults put on the line for trying the program's error paths.
struct LineFaults {
  std::optional<std::size_t> vanish_after_block;  // the simulator leaves the line
  std::optional<std::size_t> silent_after_block;  // the flash answers no more
  std::optional<std::uint16_t> bad_block;         // sector * 256 + block
  std::size_t short_by = 0;                       // every reply this much short
  std::optional<std::string> flood;               // command letters
};

// "NAME=VALUE"; false for an unknown name or a bad value.
bool ParseFault(const std::string& text, LineFaults& faults) {
  // Without "=" the whole text is the name and the value is empty, which is refused for every
  // fault. When a fault is given twice, the later value replaces the earlier.
  const std::size_t equal = text.find('=');
  const std::string name = text.substr(0, equal);
  const std::string value = equal == std::string::npos ? "" : text.substr(equal + 1);
  if (name == "flood") {
    if (value.empty()) return false;
    faults.flood = value;
    return true;
  }
  unsigned long number = 0;
  auto [last, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (value.empty() || ec != std::errc{} || last != value.data() + value.size()) return false;
  if (name == "vanish-after-block") {
    faults.vanish_after_block = number;
  } else if (name == "silent-after-block") {
    faults.silent_after_block = number;
  } else if (name == "bad-block" && number < 32 * 256) {
    // The bound in the condition keeps the number to 8191 (31 * 256 + 255), so the cast loses
    // nothing. 8192 fails the condition, falls through to the last branch and is refused like an
    // unknown name.
    faults.bad_block = static_cast<std::uint16_t>(number);
  } else if (name == "short-by") {
    faults.short_by = number;
  } else {
    return false;
  }
  return true;
}

// Thrown from inside the host when the simulator leaves the line: the host
// closes the master side on its way out.
struct Vanished {};

// A megabyte of random bytes, queued in pieces a millisecond apart, so the
// flood lasts while the program reads (what its terminal cannot take is
// lost, as on a real line).
void QueueFlood(sim::SimResponder& out, std::int64_t from_us) {
  // 256 pieces of 4096 bytes make 1048576. Unpaced they fall due over about 256 ms; at 57600 baud
  // each piece waits for the one before, and the whole takes about 182 s. Answers queued later
  // wait behind the flood, because the responder sends in queue order.
  constexpr std::size_t kPiece = 4096;
  constexpr std::size_t kPieces = 256;
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::size_t i = 0; i < kPieces; ++i) {
    std::string piece(kPiece, '\0');
    for (char& c : piece) c = static_cast<char>(byte(random));
    out.Send(piece, from_us + static_cast<std::int64_t>(i) * 1000);
  }
}

// Letters and payload can hold any byte, and dump() throws on invalid UTF-8, hence the conversion
// from Latin-1. The ordered type keeps the keys in the order they are set here.
std::string FrameJson(const sim::SimFrame& frame) {
  nlohmann::ordered_json line;
  line["address"] = frame.address;
  line["command"] = devlink::Latin1ToUtf8(frame.letters);
  line["payload"] = devlink::Latin1ToUtf8(frame.payload);
  line["at_us"] = frame.arrival_us;
  return line.dump();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Simulated data logger, TDR probe and bootloader on a pseudo-terminal.\n"
      "Prints the device path to open (the slave side) on standard output.",
      "datalogger-sim"};
  std::optional<std::string> link_name;
  std::optional<std::string> ports_dir;
  bool pace = false;
  std::optional<std::uint32_t> baud;
  std::size_t fifo = 1;
  std::string scenario = "demo";
  std::vector<std::string> devices;
  std::optional<std::string> frame_log;
  std::optional<std::string> byte_log;
  bool until_stdin_closes = false;
  std::vector<std::string> fault_texts;
  std::optional<std::uint32_t> record_every;
  std::optional<std::string> clock_start_text;
  double clock_rate = 1;
  std::uint32_t clock_per_frame = 0;
  std::optional<std::uint64_t> set_back_after;
  app.add_option("--link", link_name,
                 "link the port name NAME (e.g. com5) to the pseudo-terminal for the run")
      ->type_name("NAME");
  app.add_option("--ports-dir", ports_dir, "the folder of port-name links")
      ->default_str(port::PortNameMap::DefaultFolder().string())
      ->type_name("DIR");
  app.add_flag("--pace", pace, "send at the line's speed, 57600 baud");
  app.add_option("--baud", baud, "send at N baud, 10 bits a byte (0: as soon as due)")
      ->type_name("N");
  app.add_option("--fifo", fifo,
                 "hand paced bytes over in groups of up to N, each when its last byte is due, "
                 "as a UART's receive FIFO does")
      ->check(CLI::Range(1, 4096))
      ->capture_default_str()
      ->type_name("N");
  app.add_option("--scenario", scenario,
                 "the devices on the bus; bench-N: the logger alone, its one series "
                 "filling N sectors")
      ->check(CLI::IsMember({"demo", "empty", "bench-1", "bench-4", "bench-16"}))
      ->capture_default_str();
  app.add_option("--device", devices, "add a device answering the search with ENTRY")
      ->type_name("ADDRESS:ENTRY");
  app.add_option("--log-frames", frame_log,
                 "write every frame received as a JSON line to FILE (- for standard error)")
      ->type_name("FILE");
  app.add_option("--log-bytes", byte_log,
                 "write every byte received, frames or not, as it came to FILE")
      ->type_name("FILE");
  app.add_flag("--until-stdin-closes", until_stdin_closes,
               "stop at the end of standard input as well");
  app.add_option("--fault", fault_texts,
                 "put a fault on the line: vanish-after-block=N (close the line at the\n"
                 "request of block N+1), silent-after-block=N, bad-block=SECTOR*256+BLOCK,\n"
                 "short-by=N (every reply), flood=LETTERS (a megabyte of random bytes\n"
                 "after the first such frame)")
      ->type_name("FAULT");
  app.add_option("--record-every", record_every,
                 "the loggers record: while running, they add a record to their newest series\n"
                 "(on an empty flash, a new one of their configured channels) at each multiple\n"
                 "of SECONDS on their clock, going round the 32 sectors over the oldest series;\n"
                 "they run from the start, START and STOP switch it (probes, entry A..., do not)")
      ->check(CLI::Range(1u, 86400u * 366))
      ->type_name("SECONDS");
  app.add_option("--clock-start", clock_start_text,
                 "the loggers' clock at the start, as the measurement file shows it (summer\n"
                 "hour included), e.g. 2006-03-18T12:00:00, or as seconds since 2000")
      ->default_str("2010-07-01T13:00:00")
      ->type_name("TIME");
  app.add_option("--clock-rate", clock_rate,
                 "the loggers' clock runs X times as fast as real time (600: ten minutes a second)")
      ->check(CLI::PositiveNumber)
      ->capture_default_str()
      ->type_name("X");
  app.add_option("--clock-per-frame", clock_per_frame,
                 "the loggers' clock goes on SECONDS with each frame they take and stands still\n"
                 "between them, in place of --clock-rate: the same requests meet the same\n"
                 "records on any machine")
      ->check(CLI::Range(1u, 86400u))
      ->type_name("SECONDS");
  app.add_option("--clock-back-after", set_back_after,
                 "once a recording logger has taken N records, its clock goes back an hour (as\n"
                 "when it is set back by hand): the next records repeat the times of that hour")
      ->check(CLI::PositiveNumber)
      ->type_name("N");
  app.set_version_flag("--version", "datalogger-sim " DATALOGGER_VERSION);
  // The macro returns from main itself for --help, --version and rejected options.
  CLI11_PARSE(app, argc, argv);

  sim::SimBus bus;
  if (scenario == "demo") sim::PopulateDemoBus(bus);
  // The prefix "bench-" is 6 characters, so "bench-16" yields 16; the IsMember check above
  // guarantees that a number follows.
  if (scenario.starts_with("bench-")) sim::PopulateBenchBus(bus, std::stoi(scenario.substr(6)));
  for (const std::string& text : devices) {
    auto device = ParseDevice(text);
    if (!device) {
      std::cerr << "datalogger-sim: --device: ADDRESS:ENTRY expected, not '" << text << "'\n";
      return 2;
    }
    bus.AddDevice(device->first, device->second);
  }
  LineFaults faults;
  for (const std::string& text : fault_texts) {
    if (!ParseFault(text, faults)) {
      std::cerr << "datalogger-sim: --fault: unknown fault '" << text << "'\n";
      return 2;
    }
  }
  const std::optional<std::uint32_t> clock_start =
      clock_start_text ? sim::ParseLoggerTime(*clock_start_text) : sim::kDefaultClockStart;
  if (!clock_start) {
    std::cerr << "datalogger-sim: --clock-start: YYYY-MM-DDTHH:MM:SS or seconds since 2000 "
                 "expected, not '"
              << *clock_start_text << "'\n";
    return 2;
  }
  // The clocks start now, on the host's time scale (the frames' arrival).
  const std::int64_t start_us = port::SystemClock().MonotonicUs();
  // Runs after every device has been added, so those from --device get the same settings as the
  // scenario's. All share one start_us, which keeps their clocks in step.
  for (auto& device : bus.devices()) {
    device->logger.clock.rate = clock_rate;
    device->logger.clock.per_frame_s = clock_per_frame;
    device->logger.set_back_after = set_back_after;
    device->logger.SetClock(*clock_start, start_us);
    // A probe's entry ("A...") has no logger behind it.
    if (record_every && !device->entry.starts_with('A'))
      device->logger.StartRecording(*record_every, start_us);
    device->faults.short_by = faults.short_by;
    device->flash.faults.silent_after_blocks = faults.silent_after_block;
    device->flash.faults.bad_digit_block = faults.bad_block;
  }

  try {
    // Comes before the port link is made: a signal's default action would end the process without
    // running PortLink's destructor and leave the link behind.
    CatchStopSignals();
    signal(SIGPIPE, SIG_IGN);
    // An explicit --baud wins over --pace, so "--pace --baud 0" sends unpaced.
    const std::uint32_t line_baud = baud.value_or(pace ? port::kLineBaud : 0);
    // Paced bytes are due every few microseconds; the kernel's default
    // slack of 50 us on every timed wait would make each answer late.
    if (line_baud != 0) prctl(PR_SET_TIMERSLACK, 1UL);
    // Declared before the link, so on the way out the link is removed first and the terminal
    // closes after it.
    sim::PtyHost host(bus, line_baud, fifo);

    std::ofstream log_file;
    std::ostream* log = nullptr;
    if (frame_log == "-") {
      log = &std::cerr;
    } else if (frame_log) {
      log_file.open(*frame_log);
      if (!log_file) {
        std::cerr << "datalogger-sim: cannot create " << *frame_log << '\n';
        return 1;
      }
      log = &log_file;
    }
    std::ofstream byte_file;
    if (byte_log) {
      byte_file.open(*byte_log, std::ios::binary);
      if (!byte_file) {
        std::cerr << "datalogger-sim: cannot create " << *byte_log << '\n';
        return 1;
      }
      host.on_bytes = [&byte_file](std::span<const std::uint8_t> bytes) {
        byte_file.write(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<std::streamsize>(bytes.size()));
        // Flushed after each read, so the file is up to date while the simulator runs and even if
        // it is killed.
        byte_file.flush();
      };
    }
    // With vanish-after-block=2, requests 1 and 2 pass and the third makes 3 > 2 and throws. The
    // host calls on_frame after the devices have taken the frame but before it sends again, so an
    // answer queued for that third request never leaves.
    std::size_t block_requests = 0;
    bool flooded = false;
    host.on_frame = [&](const sim::SimFrame& frame) {
      // Logged ahead of the fault checks, so the frame that makes the simulator vanish is still in
      // the log.
      if (log != nullptr) *log << FrameJson(frame) << std::endl;
      if (faults.flood == frame.letters && !flooded) {
        flooded = true;
        QueueFlood(host.responder(), frame.arrival_us + 3000);
      }
      // A block request carries the block's address; the lone "RR" that
      // opens a readout does not.
      if (frame.letters == "RR" && !frame.payload.empty() && faults.vanish_after_block &&
          ++block_requests > *faults.vanish_after_block)
        throw Vanished{};
    };

    std::optional<PortLink> link;
    if (link_name) {
      const port::PortNameMap names(ports_dir ? fs::path(*ports_dir)
                                              : port::PortNameMap::DefaultFolder());
      // Built in place, since PortLink can be neither copied nor moved. The notice goes to
      // standard error to keep standard output to the one path line.
      link.emplace(names.LinkPath(*link_name), host.slave_path());
      std::cerr << "datalogger-sim: " << link->path().string() << " -> " << host.slave_path()
                << '\n';
    }
    // Printed once the link exists, so whoever waits for this line can open either name. endl
    // flushes, as output to a pipe would otherwise sit in the buffer.
    std::cout << host.slave_path() << std::endl;

    std::vector<int> watch{signal_pipe[0]};
    if (until_stdin_closes) watch.push_back(STDIN_FILENO);
    host.Serve(watch, [](int fd) {
      if (fd == signal_pipe[0]) return true;
      // Input is read and dropped, or poll would report it again at once. End of file or a real
      // error stops the run; EINTR and EAGAIN do not.
      std::array<char, 256> discard{};
      const ssize_t n = read(fd, discard.data(), discard.size());
      return n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN);
    });
  } catch (const Vanished&) {
    // Vanished is no std::exception and needs its own handler. Leaving was asked for, so the exit
    // code is 0; the terminal and the link are already gone by now.
    std::cerr << "datalogger-sim: left the line\n";
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "datalogger-sim: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
