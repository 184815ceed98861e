// The SQLite archive at a path that is no file: an endless device, a FIFO
// without a writer, a folder. It is refused by name, for reading and for
// writing, and never waited on or read for ever.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archive/archive.h"

namespace {

TEST(SqliteArchivePath, APathThatIsNoRegularFileIsNoArchive) {
  const auto dir = std::filesystem::temp_directory_path() / "sqlite_path_test";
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

}  // namespace
