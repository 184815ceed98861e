// A script run on the window model: every line of the input is parsed and,
// when it is a good line, run as the script runner runs it, on a silent
// in-memory line (nobody answers, so every request times out). This reaches
// the handlers with whatever texts, numbers and clicks a script can bring.
//
// File dialogs are confined to the target's own folder: a chosen path keeps
// only its last name, so no run writes or reads outside it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "app/form.h"
#include "cli/cli_services.h"
#include "cli/event_loop.h"
#include "cli/script_runner.h"
#include "port/clock.h"
#include "port/memory_port.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDevice = "/dev/fuzz-line";

// The chosen file inside the target's folder.
std::string Confined(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  return name.empty() || name == "." || name == ".." ? "chosen" : name;
}

// The files a run left in the current folder (measurement files, saved
// configurations) go, so that every run starts from an empty folder.
void EmptyCurrentFolder() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::current_path(), ec))
    fs::remove_all(entry.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A folder of its own, which the chosen files never leave.
  const fs::path folder =
      fs::temp_directory_path() / ("script_line_fuzz." + std::to_string(getpid()));
  fs::create_directories(folder);
  fs::current_path(folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  port::VirtualClock clock;
  port::MemoryLine line(clock);
  std::ostream nowhere(nullptr);  // what the script prints is not looked at
  cli::CliServices services(&nowhere);
  app::FormOptions options;
  options.startup_device = kDevice;
  app::TForm1 form(services, clock, std::make_unique<port::MemoryPort>(line, nullptr, kDevice),
                   options);
  form.Create();
  cli::EventLoop loop(form, clock);
  cli::ScriptRunner runner(form, services, loop, nowhere);

  std::string_view script(reinterpret_cast<const char*>(data), size);
  while (!script.empty()) {
    const std::size_t end = script.find('\n');
    const std::string_view text = script.substr(0, end);
    script = end == std::string_view::npos ? std::string_view{} : script.substr(end + 1);
    auto parsed = cli::ParseScriptLine(text);
    auto* script_line = std::get_if<cli::ScriptLine>(&parsed);
    if (script_line == nullptr) continue;
    if (script_line->verb == "choose" && *script_line->text != "cancel")
      script_line->text = Confined(*script_line->text);
    // A line the runner refuses (an unknown control) ends a real script;
    // here the next line still runs, to reach further.
    runner.Execute(*script_line);
  }
  EmptyCurrentFolder();
  return 0;
}
