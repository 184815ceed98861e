// The Intel HEX firmware file (its bytes as they stand in the file): the check made before the
// bootloader is entered, and the line chunks in which the file goes to the bootloader.
//
// A line ends with CR LF or with LF alone; both give the same chunks. A
// chunk holds one line: its first byte (the record's ":") replaced by 0xFF,
// the line end sent as one CR, at most 49 bytes. The file's end also ends a
// line, so a file whose last line has a line end gives one more chunk, the
// single byte 0xFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace firmware {

inline constexpr std::size_t kChunkCapacity = 49;
// Characters a line may hold before its line end and still fit one chunk
// with its CR: records of up to 18 data bytes.
inline constexpr std::size_t kMaxLineLength = kChunkCapacity - 1;
inline constexpr std::uint8_t kChunkStart = 0xFF;
inline constexpr std::uint8_t kChunkLineEnd = 0x0D;
inline constexpr std::uint8_t kEndOfFileRecordType = 0x01;
// A bootloader's whole program as records is far smaller; a larger file is
// not read (blank lines pass the check and would each go out as a chunk).
inline constexpr std::size_t kHexFileSizeLimit = 16 * 1024 * 1024;

enum class HexFault {
  not_a_record,   // neither empty nor ":" followed by hex digit pairs of a record
  bad_checksum,   // the record's bytes do not sum to 0 modulo 256
  line_too_long,  // more characters than a chunk holds before its CR
  no_end_record,  // the file ends before an end-of-file record (type 01)
};

struct HexFileProblem {
  HexFault fault;
  std::size_t line;  // from 1
  friend bool operator==(const HexFileProblem&, const HexFileProblem&) = default;
};

// What the fault means, for the operator.
const char* HexFaultText(HexFault fault);

// Checks every line up to and including the end-of-file record; what follows
// that record is not looked at. nullopt for a good file.
std::optional<HexFileProblem> CheckHexFile(std::string_view file);

using LineChunk = std::vector<std::uint8_t>;

// The whole file as the chunks that go to the bootloader, line 1 first.
std::vector<LineChunk> ChunkLines(std::string_view file);

}  // namespace firmware
