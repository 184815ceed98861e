// datalogger-cli plot: runs datalogger-plot, the renderer that stands beside
// this program, with the same words. The renderer needs Qt; a program of its
// own keeps Qt out of every other job of the command line.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "cli/subcommands.h"

namespace cli {
namespace {

constexpr const char* kRenderer = "datalogger-plot";

// The renderer in the folder of the running program.
std::filesystem::path RendererPath() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path() / kRenderer;
}

int RunRenderer(PlainSession& session, const std::vector<std::string>& args) {
  const std::filesystem::path renderer = RendererPath();
  if (renderer.empty() || ::access(renderer.c_str(), X_OK) != 0) {
    session.err << "datalogger-cli plot: plotting needs the Qt build (" << kRenderer
                << " is not beside datalogger-cli)\n";
    return 1;
  }
  std::vector<std::string> words{renderer.string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  session.out.flush();
  session.err.flush();
  const pid_t child = ::fork();
  if (child < 0) {
    session.err << "datalogger-cli plot: cannot start " << renderer.string() << '\n';
    return 1;
  }
  if (child == 0) {
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

void AddPlotSubcommands(SubcommandTable& table) {
  table["plot"] = {"plot FILE --png OUT",
                   "draw a measurement file's charts into a PNG",
                   RunRenderer,
                   {{"FILE", "", "the measurement file"}},
                   {{"--png", "OUT", "the picture to write"},
                    {"--width", "W", "its width in pixels, 200 to 10000 (1200)"},
                    {"--height", "H", "its height in pixels, 200 to 10000 (800)"}}};
}

}  // namespace cli
