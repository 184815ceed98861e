// The download procedure against the simulated bootloader: how it ends,
// with the answer and the chunks sent, and what its hooks see.
#include "firmware/download.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/link_fixture.h"

namespace {

using firmware::DownloadEnd;
using firmware::DownloadStatus;
using testing_support::LinkFixture;

const std::string kData16 = ":10000000000102030405060708090A0B0C0D0E0F78";
const std::string kData4 = ":04001000DEADBEEFB4";
const std::string kEnd = ":00000001FF";
const std::string kGoodFile = kData16 + "\r\n" + kData4 + "\r\n" + kEnd + "\r\n";

TEST(FirmwareDownloadResult, EachWayADownloadEnds) {
  struct Case {
    const char* name;
    std::string file;
    std::function<void(sim::SimBootloader&)> setup;
    DownloadStatus status;
    std::optional<std::uint8_t> answer;
    std::size_t chunks_sent;
    bool complete;
  };
  const std::vector<Case> cases = {
      {"the bootloader takes the program", kGoodFile, [](sim::SimBootloader&) {},
       DownloadEnd::stopped, 'D', 3, true},
      {"a checksum error on line 2", kGoodFile,
       [](sim::SimBootloader& b) {
         b.fault_line = 2;
         b.fault_answer = 'E';
       },
       DownloadEnd::stopped, 'E', 2, false},
      {"no answer to line 2", kGoodFile,
       [](sim::SimBootloader& b) {
         b.fault_line = 2;
         b.fault_answer = std::nullopt;
       },
       devlink::Outcome::no_answer, std::nullopt, 2, false},
      {"every chunk accepted, no word of completion", kData4 + "\r\n" + kEnd,
       [](sim::SimBootloader& b) { b.accept_end_record = true; }, DownloadEnd::all_accepted,
       firmware::kChunkAccepted, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkFixture f;
    c.setup(f.device.bootloader);
    const firmware::TDownloadResult result = firmware::DownloadFirmware(f.link, c.file);
    EXPECT_EQ(result.Status, c.status);
    EXPECT_EQ(result.Answer, c.answer);
    EXPECT_EQ(result.ChunksSent, c.chunks_sent);
    EXPECT_EQ(result.Complete(), c.complete);
    EXPECT_EQ(result.EntrySent, 26u);
    EXPECT_EQ(f.device.bootloader.entries, 1);
  }
}

TEST(FirmwareDownloadResult, ABadFileSendsNothingAndNamesItsLine) {
  LinkFixture f;
  const auto result = firmware::DownloadFirmware(f.link, kData16 + "\r\nhello\r\n" + kEnd);
  EXPECT_EQ(result.Status, DownloadEnd::bad_file);
  EXPECT_EQ(result.Problem, (firmware::HexFileProblem{firmware::HexFault::not_a_record, 2}));
  EXPECT_EQ(result.ChunksSent, 0u);
  EXPECT_TRUE(f.port->Events().empty());
}

TEST(FirmwareDownloadHooks, TheEntryComesBeforeTheChunksAndEachChunkIsCounted) {
  LinkFixture f;
  std::vector<std::string> seen;
  firmware::TDownloadHooks hooks;
  hooks.entered = [&](std::uint32_t sent) { seen.push_back("entered " + std::to_string(sent)); };
  hooks.chunk_sent = [&](std::size_t line, std::size_t lines) {
    seen.push_back(std::to_string(line) + "/" + std::to_string(lines));
  };
  const auto result = firmware::DownloadFirmware(f.link, kGoodFile, hooks);
  EXPECT_EQ(result.ChunkCount, 4u);  // the final line end gives a fourth chunk
  EXPECT_EQ(seen, (std::vector<std::string>{"entered 26", "1/4", "2/4", "3/4"}));
}

}  // namespace
