// The SQLite archive at a path that is no file: an endless device, a FIFO
// without a writer, a folder. It is refused by name, for reading and for
// writing, and never waited on or read for ever.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive.h"

namespace {

// A folder of this run alone: other runs of the tests on the machine
// (other checkouts at once) never share it.
std::filesystem::path UniqueFolder(const std::string& name) {
  std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

TEST(SqliteArchivePath, APathThatIsNoRegularFileIsNoArchive) {
  const auto dir = UniqueFolder("sqlite_path_test");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "folder");
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {std::string("/dev/zero"), fifo, (dir / "folder").string()}) {
    for (const archive::Access access : {archive::Access::kRead, archive::Access::kWrite}) {
      SCOPED_TRACE(path + (access == archive::Access::kRead ? " (read)" : " (write)"));
      try {
        archive::OpenArchive(path, {access});
        ADD_FAILURE() << "opened";
      } catch (const archive::ArchiveError& error) {
        EXPECT_EQ(error.cause(), archive::ArchiveError::Cause::kNotAnArchive);
        EXPECT_EQ(std::string(error.what()),
                  "archive " + path + ": not an archive: not a regular file");
      }
    }
  }
  std::filesystem::remove_all(dir);
}

// Collectors of several lines open one new archive at the same moment:
// every one of them gets it, none is told it was kept busy.
TEST(SqliteArchivePath, ANewArchiveOpenedByManyAtOnceOpensForEveryOne) {
  const auto dir = UniqueFolder("sqlite_many_opens_test");
  for (int round = 0; round < 20; ++round) {
    std::filesystem::remove_all(dir);
    const std::string path = (dir / "archive.sqlite").string();
    std::vector<std::string> failures(8);
    {
      std::vector<std::jthread> openers;
      for (std::string& failure : failures)
        openers.emplace_back([&path, &failure] {
          try {
            archive::OpenArchive(path, {archive::Access::kWrite});
          } catch (const archive::ArchiveError& error) {
            failure = error.what();
          }
        });
    }
    for (const std::string& failure : failures) EXPECT_EQ(failure, "") << "round " << round;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
