// The simulated bus behind a pseudo-terminal, in real time: what the program
// writes to the slave side reaches the devices with its arrival time, and
// their answers go back when due, paced as the line would pace them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "sim/sim_bus.h"

namespace sim {

// The devices' answers, queued until due. With a baud rate, bytes leave one
// line time (10 bits) after another and an answer waits for the line to be
// free; without one (0), an answer leaves whole when due. With a receive
// FIFO of more than one byte, as a UART has, an answer reaches the program
// in groups of that many bytes (its last group may be shorter), each when
// its last byte is due: the program wakes once a group, not once a byte,
// and the answer's last byte still comes on time.
class PacedResponder final : public SimResponder {
 public:
  explicit PacedResponder(std::uint32_t baud, std::size_t fifo = 1)
      : baud_(baud), fifo_(fifo == 0 ? 1 : fifo) {}

  void Send(const std::string& bytes, std::int64_t at_us) override;
  // When the next queued byte is due; nullopt when nothing is queued.
  std::optional<std::int64_t> NextDueUs() const;
  // Takes the bytes due at `now_us` off the queue, in order.
  std::string TakeDue(std::int64_t now_us);

 private:
  struct Answer {
    std::int64_t start_us;
    std::string bytes;
    std::size_t sent = 0;
  };
  std::int64_t DueUs(const Answer& answer, std::size_t index) const;
  // One past the last byte of the group that starts at `answer.sent`.
  std::size_t GroupEnd(const Answer& answer) const;

  std::uint32_t baud_;
  std::size_t fifo_;
  std::int64_t line_free_us_ = 0;
  std::deque<Answer> queue_;
};

class PtyHost {
 public:
  // Opens a pseudo-terminal for `bus`, answers paced at `baud` (0: none)
  // and handed over in groups of up to `fifo` bytes (PacedResponder).
  // Throws std::system_error when no pseudo-terminal can be had.
  PtyHost(SimBus& bus, std::uint32_t baud, std::size_t fifo = 1);
  ~PtyHost();
  PtyHost(const PtyHost&) = delete;
  PtyHost& operator=(const PtyHost&) = delete;

  // The device path the program opens.
  const std::string& slave_path() const { return slave_path_; }

  // Runs the bus until `stop` says so. `stop` is asked whenever one of
  // `watch` is readable or hung up, and must consume what it reads.
  // Throws std::system_error when the pseudo-terminal fails.
  void Serve(std::span<const int> watch, const std::function<bool(int fd)>& stop);

  // Called for every frame the devices receive.
  std::function<void(const SimFrame&)> on_frame;
  // Called with every byte the program writes, in order, frames or not.
  std::function<void(std::span<const std::uint8_t>)> on_bytes;
  // Where the devices' answers queue, for adding bytes of one's own.
  SimResponder& responder() { return responder_; }

 private:
  void ReceiveFromProgram();
  void SendDue();
  // Counts the programs' opens and closes of the slave side; at the last
  // close clears the exclusive mark, which a killed program left set.
  void FollowOpens();

  SimBus& bus_;
  PacedResponder responder_;
  int master_ = -1;
  // Held open so that the master never reads EIO while the program has
  // closed the port, and the program can reopen it.
  int own_slave_ = -1;
  // A serial port's exclusive mark goes with its last close; a
  // pseudo-terminal's stays while the master is open, so the sim watches
  // the slave's opens and closes (inotify) and clears it.
  int opens_watch_ = -1;
  int programs_open_ = 0;
  std::string slave_path_;
  std::size_t frames_reported_ = 0;
};

}  // namespace sim
