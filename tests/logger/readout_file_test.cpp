// The file of one readout: written under NAME.part, named at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "logger/readout_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using logger::DisplayMode;

// The working name is the full name plus ".part". The incomplete name puts "_incomplete" before
// the last ".txt", and a name without that extension gains it: "no_extension" becomes
// "no_extension_incomplete.txt".
TEST(ReadoutFileNames, WorkingAndIncompleteNamesFromTheDescribedName) {
  struct Case {
    std::string name, part, incomplete;
  };
  const Case cases[] = {
      {"T12345FE_2026_3_5_7_8_9.txt", "T12345FE_2026_3_5_7_8_9.txt.part",
       "T12345FE_2026_3_5_7_8_9_incomplete.txt"},
      {"empty_2010_12_31_23_59_0.txt", "empty_2010_12_31_23_59_0.txt.part",
       "empty_2010_12_31_23_59_0_incomplete.txt"},
      // Only a last ".txt" is the extension.
      {"a.txt.txt", "a.txt.txt.part", "a.txt_incomplete.txt"},
      {"no_extension", "no_extension.part", "no_extension_incomplete.txt"},
      {"dir/x.txt", "dir/x.txt.part", "dir/x_incomplete.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(logger::PartFileName(c.name), c.part) << c.name;
    EXPECT_EQ(logger::IncompleteFileName(c.name), c.incomplete) << c.name;
  }
}

// Lists files and folders of the current directory. The iteration order is unspecified, so the
// names are sorted before they are compared.
std::vector<std::string> Files() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ReadoutFile, TheRowsLiveUnderTheWorkingNameUntilTheEndNamesTheFile) {
  struct Case {
    const char* what;
    bool complete;
    std::string path;
  };
  const Case cases[] = {
      {"every record read", true, "m.txt"},
      {"stopped short", false, "m_incomplete.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh current directory, so both can use "m.txt". It is declared before the
    // file object and therefore outlives it.
    testing_support::TempCurrentDir dir;
    logger::TReadoutFile file("m.txt", DisplayMode::moisture);
    // Open returns nothing on success, otherwise the name that is in the way.
    ASSERT_EQ(file.Open(), std::nullopt);
    file.Writer().WriteHeadLine({0x01, 0, 0, 0, 0, 0, 0, 0, 0});
    file.Writer().TimeField(0);
    file.Writer().ValueField(1, 3600);
    file.Writer().EndRow();
    ASSERT_TRUE(file.Writer().Flush());
    // After the flush the rows are on disk, yet only the working name may exist; Finish then
    // renames that file, and its flag alone decides which name it gets.
    EXPECT_EQ(Files(), std::vector<std::string>{"m.txt.part"});
    const logger::TFileEnd end = file.Finish(c.complete);
    EXPECT_EQ(end.path, c.path);
    EXPECT_EQ(end.complete, c.complete);
    EXPECT_EQ(end.error, "");
    EXPECT_EQ(Files(), std::vector<std::string>{c.path});
    EXPECT_EQ(Contents(c.path), "  date      time  \tM1\t\r\n2000-1-1  0:0:0 \t48.0\t\r\n");
  }
}

TEST(ReadoutFile, AFileThatCannotTakeItsNameStaysUnderTheWorkingNameAndSaysWhy) {
  testing_support::TempCurrentDir dir;
  logger::TReadoutFile file("m.txt", DisplayMode::moisture);
  ASSERT_EQ(file.Open(), std::nullopt);
  // A folder that is not empty cannot be replaced by a file.
  fs::create_directories("m_incomplete.txt/inside");
  const logger::TFileEnd end = file.Finish(false);
  EXPECT_EQ(end.path, "m.txt.part");
  EXPECT_FALSE(end.complete);
  EXPECT_TRUE(end.error.starts_with("cannot rename it to m_incomplete.txt: ")) << end.error;
  EXPECT_TRUE(fs::exists("m.txt.part"));
}

TEST(ReadoutFile, AFolderInTheWayIsReportedBeforeAnythingIsWritten) {
  testing_support::TempCurrentDir dir;
  // Both the final and the working name are checked on opening. The folder is removed after each
  // round so that the next one meets a single obstacle.
  for (const std::string blocked : {"m.txt", "m.txt.part"}) {
    SCOPED_TRACE(blocked);
    fs::create_directory(blocked);
    logger::TReadoutFile file("m.txt", DisplayMode::moisture);
    EXPECT_EQ(file.Open(), blocked);
    fs::remove(blocked);
  }
}

// The file of a readout into another folder lies there; what it tells
// names it within that folder.
TEST(ReadoutFile, AFileInAFolderOfItsOwnIsToldByItsNameWithinTheFolder) {
  testing_support::TempCurrentDir dir;
  fs::create_directory("out");
  for (const bool complete : {true, false}) {
    SCOPED_TRACE(complete ? "complete" : "stopped short");
    // The third argument is the folder the file goes into. The paths in the result leave it out,
    // so the checks below put "out/" in front again.
    logger::TReadoutFile file("m.txt", DisplayMode::moisture, "out");
    ASSERT_EQ(file.Open(), std::nullopt);
    EXPECT_TRUE(fs::exists("out/m.txt.part"));
    const logger::TFileEnd end = file.Finish(complete);
    EXPECT_EQ(end.path, complete ? "m.txt" : "m_incomplete.txt");
    EXPECT_TRUE(fs::exists("out/" + end.path));
    // Nothing may appear beside the folder, neither a working file nor a finished one.
    EXPECT_EQ(Files(), std::vector<std::string>{"out"});
    fs::remove("out/" + end.path);
  }
  // The check for a name in the way looks inside the target folder, and the answer again leaves
  // the folder out.
  fs::create_directory("out/m.txt");
  logger::TReadoutFile blocked("m.txt", DisplayMode::moisture, "out");
  EXPECT_EQ(blocked.Open(), "m.txt");
}

}  // namespace
