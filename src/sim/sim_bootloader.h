// The simulated device's bootloader side. "LD" switches the device to raw
// input and answers one byte; then every line chunk (0xFF, the record's
// characters, CR) gets one answer byte: 0x11 accepted, "F" a chunk that is
// no record, "E" a wrong checksum, "D" after the end-of-file record. Any
// answer but 0x11 ends the download and the device takes frames again.
// A download that ends on 0x11 (the host ran out of file first) leaves the
// device in raw input, as a bootloader waiting for more lines.
// "LV" answers the version text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct SimBootloader {
  std::string version = "B2.04";  // 5 characters
  std::uint8_t entry_answer = 0x11;
  // On chunk number fault_line (from 1; 0 for none) the bootloader answers
  // fault_answer in place of its own answer, or nothing when it is nullopt.
  std::size_t fault_line = 0;
  std::optional<std::uint8_t> fault_answer;
  // Accept the end-of-file record like any other and answer "D" to the
  // chunk after it (a file with a final line end has one more chunk).
  bool accept_end_record = false;

  // The last download as received.
  std::vector<std::string> chunks;   // every chunk, as its bytes came
  std::vector<std::string> program;  // the records, ":" in front again
  int entries = 0;                   // "LD" frames

  // The answer to a complete chunk; nullopt: silence. Updates program.
  std::optional<std::uint8_t> Answer(const std::string& chunk);

  std::string pending;  // the chunk coming in
  bool end_record_seen = false;
};

}  // namespace sim
