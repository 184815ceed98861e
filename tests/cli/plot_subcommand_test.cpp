// datalogger-cli plot: a measurement file into a PNG, without a display.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the built command-line program through the shell and checks the picture it writes. The
// fixture gives each test process a scratch folder; Write puts input files there, and Plot sends
// both output streams to files in it, reads them back and returns them in a CliRun with the exit
// status. PngSize then takes the picture's size from the file's bytes, without an image library.
// When the program reports that it was built without Qt, the tests are skipped.
struct CliRun {
  int status = -1;
  std::string out, err;
};

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
// which PngSize turns into 0 by 0.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PlotSubcommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test programs running at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("plot_subcommand_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The arguments reach the shell unquoted, so a path in them must not contain blanks.
  CliRun Plot(const std::string& args) {
    // No display, as on a station that downloads on a schedule.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                std::string(DATALOGGER_CLI) + " plot " + args + " >" +
                                (dir_ / "out").string() + " 2>" + (dir_ / "err").string();
    CliRun run;
    const int raw = std::system(command.c_str());
    // system() returns a wait status, not the exit code: on Linux a raw 512 is exit status 2.
    // Anything but a normal exit becomes -1, which no case expects.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = Slurp(dir_ / "out");
    run.err = Slurp(dir_ / "err");
    return run;
  }

  std::string Write(const std::string& name, const std::string& text) {
    const auto path = (dir_ / name).string();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // program is started.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  fs::path dir_;
};

// Width and height from the PNG's header chunk.
std::pair<unsigned, unsigned> PngSize(const std::string& png) {
  // 24 bytes reach to the end of the height: 8 of signature, 4 of chunk length, 4 of chunk type,
  // then 4 each for width and height.
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      png.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  auto be32 = [&](std::size_t at) {
    unsigned v = 0;
    // PNG numbers are high byte first: 00 00 02 80 gives 2 * 256 + 128 = 640. Without the cast a
    // byte such as 0x80 could be negative and set all the higher bits.
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

const char* kFile =
    "  date      time  \tM1\tT1\t\r\n"
    "2010-7-1  13:0:0 \t20.0\t15.0\t\r\n"
    "2010-7-1  13:1:0 \tERR003\t15.1\t\r\n"
    "2010-7-1  13:2:0 \t21.0\tERR00\t\r\n"
    "2010-7-1  13:3:0 \t21.5\t\r\n";

TEST_F(PlotSubcommand, DrawsTheFileIntoAPngOfTheSizeAsked) {
  const auto file = Write("empty_2010_7_1_13_0_0.txt", kFile);
  const auto png = (dir_ / "plot.png").string();
  const CliRun run = Plot(file + " --png " + png + " --width 640 --height 360");
  if (run.err.find("plotting needs the Qt build") != std::string::npos)
    GTEST_SKIP() << "built without Qt";
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(PngSize(Slurp(png)), std::make_pair(640u, 360u));
  EXPECT_EQ(run.out, png + ": 640x360, 3 records\n");
  // The short last row is named, not drawn.
  EXPECT_NE(run.err.find("note: 1 row with 1 values instead of 2 (line 5)"), std::string::npos)
      << run.err;
}

TEST_F(PlotSubcommand, ReportsWhatIsWrongAndWritesNothing) {
  const auto png = (dir_ / "plot.png").string();
  struct Case {
    const char* name;
    std::string args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"not a measurement file", Write("notes.txt", "hello\r\n") + " --png " + png, 1,
       "notes.txt: this is not a measurement file"},
      {"empty file", Write("empty.txt", "") + " --png " + png, 1, "empty.txt: the file is empty"},
      {"missing file", (dir_ / "missing.txt").string() + " --png " + png, 1, "cannot open"},
      {"no --png", Write("a.txt", kFile), 2, "a measurement file and --png OUT are needed"},
      {"bad width", Write("b.txt", kFile) + " --png " + png + " --width 12", 2,
       "--width takes a number of pixels from 200 to 10000"},
  };
  for (const auto& c : cases) {
    const CliRun run = Plot(c.args);
    if (run.err.find("plotting needs the Qt build") != std::string::npos)
      GTEST_SKIP() << "built without Qt";
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    EXPECT_FALSE(fs::exists(png)) << c.name;
  }
}

}  // namespace
