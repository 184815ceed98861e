/*
 * Feeds the simulated bootloader the chunks of a download, one line of a hex file at a time, and
 * checks the byte it answers. A good line gets 0x11, a wrong checksum 'E', a malformed chunk 'F'
 * and the end of the download 'D'. The loader keeps state between chunks, so the order of calls
 * matters within a test.
 */
#include "sim/sim_bootloader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// On the wire 0xFF stands in place of the line's colon and a CR ends it.
std::string Chunk(const std::string& line) { return "\xFF" + line.substr(1) + "\r"; }

TEST(SimBootloader, AnswersEachChunkByItsRecord) {
  struct Case {
    const char* name;
    std::string chunk;
    std::optional<std::uint8_t> answer;
  };
  // The length case carries a checksum that fits its bytes, so only the length can be the cause of
  // 'F'.
  const std::vector<Case> cases = {
      {"data record", Chunk(":04001000DEADBEEFB4"), 0x11},
      {"lower case", Chunk(":04001000deadbeefb4"), 0x11},
      {"empty line", "\xFF", 0x11},
      {"wrong checksum", Chunk(":04001000DEADBEEFB5"), 'E'},
      {"colon sent as it is", ":04001000DEADBEEFB4\r", 'F'},
      {"not a record", Chunk(":hello"), 'F'},
      {"length disagrees", Chunk(":05001000DEADBEEFB3"), 'F'},
      {"no CR within 49 bytes", "\xFF" + std::string(48, '0'), 'F'},
  };
  for (const auto& c : cases) {
    sim::SimBootloader boot;
    EXPECT_EQ(boot.Answer(c.chunk), c.answer) << c.name;
  }
}

TEST(SimBootloader, EndRecordEndsTheDownloadAndTheProgramIsKept) {
  sim::SimBootloader boot;
  EXPECT_EQ(boot.Answer(Chunk(":04001000DEADBEEFB4")), 0x11);
  EXPECT_EQ(boot.Answer(Chunk(":00000001FF")), 'D');
  EXPECT_EQ(boot.program, (std::vector<std::string>{":04001000DEADBEEFB4", ":00000001FF"}));

  sim::SimBootloader accepting;
  // With this set, the end record is acknowledged like a data line and 'D' follows on the next,
  // empty line.
  accepting.accept_end_record = true;
  EXPECT_EQ(accepting.Answer(Chunk(":00000001FF")), 0x11);
  EXPECT_EQ(accepting.Answer("\xFF"), 'D');
}

TEST(SimBootloader, ChosenLineGetsTheChosenAnswerOrSilence) {
  sim::SimBootloader boot;
  boot.fault_line = 2;
  boot.fault_answer = 'A';
  EXPECT_EQ(boot.Answer(Chunk(":04001000DEADBEEFB4")), 0x11);
  EXPECT_EQ(boot.Answer(Chunk(":04001000DEADBEEFB4")), 'A');
  boot.chunks.clear();
  boot.fault_answer = std::nullopt;
  boot.Answer(Chunk(":04001000DEADBEEFB4"));
  EXPECT_EQ(boot.Answer(Chunk(":04001000DEADBEEFB4")), std::nullopt);
}

}  // namespace
