// The cause that the box of a readout stopped short adds, and the full
// path it names the file by.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/readout_end.h"
#include "support/temp_dir.h"

namespace {

using devlink::Outcome;
using logger::ReadoutEnd;
using logger::ReadoutStatus;

TEST(ReadoutStopCause, SaysWhatEndedTheReadout) {
  struct Case {
    ReadoutStatus status;
    std::uint32_t last_read;
    const char* cause;
  };
  for (const Case& c : {
           Case{Outcome::no_answer, 0, "no answer from address 17"},
           Case{Outcome::line_gone, 0, "the line is gone"},
           Case{Outcome::short_reply, 120, "a short block: 120 of 512 characters"},
           Case{Outcome::garbled_reply, 512, "a bad character in the block"},
           Case{Outcome::cancelled, 512, ""},
           Case{ReadoutEnd::write_failed, 512, ""},
           Case{ReadoutEnd::end_mark, 512, ""},
       }) {
    logger::TReadoutResult result;
    result.Status = c.status;
    EXPECT_EQ(app::ReadoutStopCause(result, 17, c.last_read), c.cause);
  }
}

TEST(FullPath, NamesAFileOfTheCurrentFolderFromTheRoot) {
  testing_support::TempCurrentDir dir;
  EXPECT_EQ(app::FullPath("T12345FE_2006_4_8_9_0_0.txt"),
            (dir.path() / "T12345FE_2006_4_8_9_0_0.txt").string());
  EXPECT_EQ(app::FullPath("/srv/data/a.txt"), "/srv/data/a.txt");
  EXPECT_EQ(app::FullPath(""), "");
}

}  // namespace
