// Reading the operator's small files whole: only regular files, and never
// more than the limit of their kind.
#include "files/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <variant>

#include "support/temp_dir.h"

namespace {

using testing_support::TempCurrentDir;

// Every entry is created first, then read by name with its own limit. A limit is inclusive: 1024
// bytes pass a limit of 1024, and 1025 do not.
TEST(ReadWholeFile, TakesRegularFilesUpToTheLimitAndRefusesTheRest) {
  TempCurrentDir dir;
  const std::string base = dir.path().string() + "/";
  dir.Write("small", "abc");
  dir.Write("at-limit", std::string(1024, 'x'));
  dir.Write("over-limit", std::string(1025, 'x'));
  dir.Write("over-16-mib", "");
  // Growing the empty file sets its size to one byte over 16 MiB without building a string that
  // long in memory.
  std::filesystem::resize_file(base + "over-16-mib", 16 * 1024 * 1024 + 1);
  dir.Write("over-1000-bytes", std::string(1001, 'x'));
  // No writer ever opens this pipe, so a reader that opened it in the usual blocking way would
  // hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((base + "fifo").c_str(), 0600), 0);
  // The link gives the device a name under the same base folder, so the table can treat it like
  // the other entries.
  std::filesystem::create_symlink("/dev/zero", base + "zero");
  std::filesystem::create_directory(base + "folder");
  struct Case {
    std::string name;
    std::size_t limit;
    std::string message;  // empty: the file's bytes come back
  };
  constexpr std::size_t k16MiB = 16 * 1024 * 1024;
  const std::string not_regular = ": it is not a regular file";
  // The limit in the message is written in the largest unit that fits these cases: 1024 gives 1
  // KiB, while 1000 stays in bytes.
  const Case cases[] = {
      {"small", 1024, ""},
      {"at-limit", 1024, ""},
      {"over-limit", 1024, "The file " + base + "over-limit is larger than 1 KiB"},
      {"over-16-mib", k16MiB, "The file " + base + "over-16-mib is larger than 16 MiB"},
      {"over-1000-bytes", 1000, "The file " + base + "over-1000-bytes is larger than 1000 bytes"},
      // Neither would ever end: a pipe waits for its writer, a device has no end.
      {"fifo", k16MiB, "Cannot open the file " + base + "fifo" + not_regular},
      {"zero", k16MiB, "Cannot open the file " + base + "zero" + not_regular},
      {"folder", k16MiB, "Cannot open the file " + base + "folder"},
      {"missing", k16MiB, "Cannot open the file " + base + "missing"},
  };
  for (const auto& c : cases) {
    const auto read = files::ReadWholeFile(base + c.name, c.limit);
    if (c.message.empty()) {
      ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.name;
      EXPECT_EQ(std::get<std::string>(read), dir.Read(c.name)) << c.name;
    } else {
      ASSERT_TRUE(std::holds_alternative<files::FileError>(read)) << c.name;
      // The whole message is compared, path included, so a change of wording must be made here
      // too.
      EXPECT_EQ(std::get<files::FileError>(read).message, c.message) << c.name;
    }
  }
}

}  // namespace
