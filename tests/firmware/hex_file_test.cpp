/*
 * Checks the two steps that a hex file goes through: CheckHexFile, which returns nothing for a
 * good file or else the first fault with its line number, and ChunkLines, which cuts the text into
 * the byte chunks to send. The two are tested apart, and ChunkLines is also given text that is no
 * record at all, since it does not judge what it cuts. The records at the top are shared by both
 * groups, and their lengths are chosen around the limit of 48 characters a line.
 */
#include "firmware/hex_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using firmware::CheckHexFile;
using firmware::ChunkLines;
using firmware::HexFault;
using firmware::HexFileProblem;
using firmware::LineChunk;

const std::string kData16 = ":10000000000102030405060708090A0B0C0D0E0F78";
const std::string kData4 = ":04001000DEADBEEFB4";
const std::string kEnd = ":00000001FF";
// A record is a colon and pairs of digits, so its length is always odd: 1 + 2 * (5 + 18) = 47 is
// the longest that fits into 48, and one more data byte makes 49.
const std::string kData18 = ":12002000000102030405060708090A0B0C0D0E0F101135";    // 47 characters
// The checksum is right, so the length of the line is the only thing wrong with this record.
const std::string kData19 = ":13002000000102030405060708090A0B0C0D0E0F10111222";  // 49 characters

LineChunk Chunk(const std::string& text) { return {text.begin(), text.end()}; }

TEST(HexFileCheck, AcceptsGoodFiles) {
  struct Case {
    const char* name;
    std::string file;
  };
  // The check ends at the end record: what follows it may be blank lines, a Ctrl-Z or plain junk.
  const std::vector<Case> cases = {
      {"CR LF", kData16 + "\r\n" + kData4 + "\r\n" + kEnd + "\r\n"},
      {"LF only", kData16 + "\n" + kData4 + "\n" + kEnd + "\n"},
      {"no final line end", kData16 + "\r\n" + kEnd},
      {"lower-case digits", ":04001000deadbeefb4\r\n" + kEnd + "\r\n"},
      {"empty lines between records", "\r\n" + kData4 + "\r\n\r\n" + kEnd + "\r\n"},
      {"longest record that fits", kData18 + "\r\n" + kEnd + "\r\n"},
      {"blank lines and Ctrl-Z after the end", kEnd + "\r\n\r\n\x1A"},
      {"junk after the end record", kEnd + "\r\nnot a record\xFE\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckHexFile(c.file), std::nullopt) << c.name;
}

TEST(HexFileCheck, ReportsTheFirstBadLine) {
  struct Case {
    const char* name;
    std::string file;
    HexFileProblem problem;
  };
  // The bytes before the checksum add up to 0x34C, so B4 is right (0x4C + 0xB4 = 0x100) and B5 is
  // off by one.
  const std::string bad_checksum = ":04001000DEADBEEFB5";
  const std::vector<Case> cases = {
      {"bad checksum",
       kData16 + "\r\n" + bad_checksum + "\r\n" + kEnd + "\r\n",
       {HexFault::bad_checksum, 2}},
      {"bad checksum of the end record",
       kData16 + "\r\n:00000001FE\r\n",
       {HexFault::bad_checksum, 2}},
      {"text line", kData16 + "\r\nhello\r\n" + kEnd, {HexFault::not_a_record, 2}},
      {"record without colon", "04001000DEADBEEFB4\r\n" + kEnd, {HexFault::not_a_record, 1}},
      {"odd digit count", ":04001000DEADBEEFB\r\n" + kEnd, {HexFault::not_a_record, 1}},
      {"length field disagrees", ":05001000DEADBEEFB3\r\n" + kEnd, {HexFault::not_a_record, 1}},
      {"too short for a record", ":00FF\r\n" + kEnd, {HexFault::not_a_record, 1}},
      {"non-hex digit", ":04001000DEADBEEGB4\r\n" + kEnd, {HexFault::not_a_record, 1}},
      {"blank inside", ":04001000 DEADBEEFB4\r\n" + kEnd, {HexFault::not_a_record, 1}},
      {"lone CR as line end", kData4 + "\r" + kEnd + "\r", {HexFault::not_a_record, 1}},
      {"byte-order mark", "\xEF\xBB\xBF" + kData4 + "\r\n" + kEnd, {HexFault::not_a_record, 1}},
      {"binary junk",
       kData4 + "\r\n" + std::string("\x00\x01\x7F\xFF\x80", 5) + "\r\n" + kEnd,
       {HexFault::not_a_record, 2}},
      {"line too long", kData4 + "\r\n" + kData19 + "\r\n" + kEnd, {HexFault::line_too_long, 2}},
      {"no end record", kData16 + "\r\n" + kData4 + "\r\n", {HexFault::no_end_record, 3}},
      {"no end record, no final line end", kData16 + "\n" + kData4, {HexFault::no_end_record, 2}},
      {"empty file", "", {HexFault::no_end_record, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckHexFile(c.file), c.problem) << c.name;
}

TEST(HexFileCheck, EveryCutOfAGoodFileFailsUnlessItEndsAfterAWholeEndRecord) {
  const std::string file = kData16 + "\r\n" + kData4 + "\r\n" + kEnd + "\r\n";
  // The file has 43 + 2 + 19 + 2 + 11 + 2 = 79 characters, so the end record is whole at 77. Of
  // all the cuts only 77 and 79 pass; 78 leaves a lone CR behind the record.
  const std::size_t end_record_complete = file.size() - 2;
  // The bound is inclusive so that the uncut file is tried as well.
  for (std::size_t length = 0; length <= file.size(); ++length) {
    const auto problem = CheckHexFile(file.substr(0, length));
    if (length == end_record_complete || length == file.size()) {
      EXPECT_EQ(problem, std::nullopt) << length;
    } else {
      // Cut inside a line, or after a lone CR that is no line end.
      ASSERT_TRUE(problem.has_value()) << length;
      EXPECT_GE(problem->line, 1u);
    }
  }
}

TEST(HexFileChunks, RecordLineGoesOutWithFFForColonAndCRForTheLineEnd) {
  const auto chunks = ChunkLines(kData16 + "\r\n" + kEnd);
  ASSERT_EQ(chunks.size(), 2u);
  // The expected chunk has the CR but no LF: a CR LF in the file goes out as the CR alone.
  LineChunk first = Chunk(kData16 + "\r");
  first[0] = 0xFF;
  EXPECT_EQ(chunks[0].size(), 44u);  // 42 digits between 0xFF and CR
  EXPECT_EQ(chunks[0], first);
  LineChunk last = Chunk(kEnd + "\r");  // no line end in the file: a CR is added
  last[0] = 0xFF;
  EXPECT_EQ(chunks[1], last);
}

// The text after the last line end counts as a line of its own, though it is empty. A file that
// ends in a line end therefore has one chunk more than it has records.
TEST(HexFileChunks, FinalLineEndGivesOneMoreChunkOfTheSingleByteFF) {
  const auto chunks = ChunkLines(kEnd + "\r\n");
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[1], LineChunk{0xFF});
}

// An empty line gets no CR, unlike a line with text.
TEST(HexFileChunks, EmptyLineIsTheSingleByteFF) {
  const auto chunks = ChunkLines("\r\n" + kEnd);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0], LineChunk{0xFF});
}

TEST(HexFileChunks, LfOnlyGivesTheSameChunksAsCrLf) {
  // Five chunks: a record, the empty line, a record, the end record and the empty line after the
  // final line end.
  const std::string crlf = kData16 + "\r\n\r\n" + kData4 + "\r\n" + kEnd + "\r\n";
  const std::string lf = kData16 + "\n\n" + kData4 + "\n" + kEnd + "\n";
  // The first LF ends the record and the CR LF after it ends the empty line, so the two kinds of
  // line end can follow each other.
  const std::string mixed = kData16 + "\n\r\n" + kData4 + "\n" + kEnd + "\r\n";
  EXPECT_EQ(ChunkLines(lf), ChunkLines(crlf));
  EXPECT_EQ(ChunkLines(mixed), ChunkLines(crlf));
  EXPECT_EQ(ChunkLines(crlf).size(), 5u);
}

// The 60 characters split into 49 and 11. The first chunk is full before the line ends, so it has
// no CR; the CR follows the remaining 11.
TEST(HexFileChunks, LineOfMoreThan48CharactersIsCutAt49Bytes) {
  // Only text after the end record can be that long; it goes out as it is.
  const std::string line(60, 'x');
  const auto chunks = ChunkLines(line + "\r\n");
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].size(), 49u);
  EXPECT_EQ(chunks[0].back(), 'x');
  LineChunk rest = Chunk(std::string(11, 'x') + "\r");
  // The rest is treated like the start of a line: its first character gives way to 0xFF, so 10 of
  // the 11 characters go out as they are.
  rest[0] = 0xFF;
  EXPECT_EQ(chunks[1], rest);
  EXPECT_EQ(chunks[2], LineChunk{0xFF});
  // 48 characters and the CR fill a chunk exactly.
  EXPECT_EQ(ChunkLines(std::string(48, 'x') + "\r\n")[0].size(), 49u);
}

}  // namespace
