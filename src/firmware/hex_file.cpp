#include "firmware/hex_file.h"

namespace firmware {
namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';

std::optional<std::uint8_t> HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  return std::nullopt;
}

// The bytes of a record line (without its ":"), or nullopt when it is not
// hex digit pairs of length, address, type, data and checksum.
std::optional<std::vector<std::uint8_t>> RecordBytes(std::string_view line) {
  if (line.empty() || line[0] != ':' || line.size() % 2 == 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(line.size() / 2);
  for (std::size_t i = 1; i < line.size(); i += 2) {
    const auto high = HexValue(line[i]);
    const auto low = HexValue(line[i + 1]);
    if (!high || !low) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*high << 4 | *low));
  }
  // length, address (2), type, data, checksum
  if (bytes.size() < 5 || bytes.size() != std::size_t{bytes[0]} + 5) return std::nullopt;
  return bytes;
}

bool ChecksumMatches(const std::vector<std::uint8_t>& bytes) {
  std::uint8_t sum = 0;
  for (std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
  return sum == 0;
}

}  // namespace

const char* HexFaultText(HexFault fault) {
  switch (fault) {
    case HexFault::not_a_record: return "is not an Intel HEX record";
    case HexFault::bad_checksum: return "has a wrong checksum";
    case HexFault::line_too_long: return "is longer than 48 characters";
    case HexFault::no_end_record: return "ends the file without an end-of-file record";
  }
  return "";
}

std::optional<HexFileProblem> CheckHexFile(std::string_view file) {
  std::size_t start = 0;
  for (std::size_t line = 1;; ++line) {
    std::size_t end = start;
    while (end < file.size() && file[end] != kLineFeed) ++end;
    const bool last = end == file.size();
    std::size_t content_end = end;
    if (!last && content_end > start && file[content_end - 1] == kCarriageReturn) --content_end;
    const std::string_view content = file.substr(start, content_end - start);

    if (!content.empty()) {
      const auto record = RecordBytes(content);
      if (!record) return HexFileProblem{HexFault::not_a_record, line};
      if (content.size() > kMaxLineLength) return HexFileProblem{HexFault::line_too_long, line};
      if (!ChecksumMatches(*record)) return HexFileProblem{HexFault::bad_checksum, line};
      if ((*record)[3] == kEndOfFileRecordType) return std::nullopt;
    }
    if (last) return HexFileProblem{HexFault::no_end_record, line};
    start = end + 1;
  }
}

std::vector<LineChunk> ChunkLines(std::string_view file) {
  std::vector<LineChunk> chunks;
  std::size_t position = 0;
  bool finished = false;
  while (!finished) {
    LineChunk chunk;
    for (;;) {
      if (position >= file.size()) {
        // The end of the file ends the line as a line end would.
        chunk.push_back(kChunkLineEnd);
        finished = true;
        break;
      }
      const char c = file[position++];
      const bool crlf =
          c == kCarriageReturn && position < file.size() && file[position] == kLineFeed;
      if (c == kLineFeed || crlf) {
        if (crlf) ++position;
        chunk.push_back(kChunkLineEnd);
        break;
      }
      chunk.push_back(static_cast<std::uint8_t>(c));
      if (chunk.size() == kChunkCapacity) break;
    }
    chunk[0] = kChunkStart;
    chunks.push_back(std::move(chunk));
  }
  return chunks;
}

}  // namespace firmware
