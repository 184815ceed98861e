// The window model fed with whatever the line brings: one click (chosen by
// the first byte) on the in-memory line, and each frame the program sends
// answered with the next piece of the input. This reaches the handlers'
// own decoding: short and long replies, stale bytes, the deferred search
// reply and the records it reads, the one-wire search, and a readout of
// the flash into its file.
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/form.h"
#include "port/memory_port.h"
#include "quiet_services.h"

namespace {

constexpr const char* kDevice = "/dev/fuzz-line";

// Answers each write of the program with the next piece of the input.
class PieceDevice final : public port::LineEndpoint {
 public:
  explicit PieceDevice(FuzzedDataProvider& input) : input_(input) {}
  void OnHostBytes(std::span<const std::uint8_t>, std::int64_t arrival_us,
                   port::MemoryLine& line) override {
    if (input_.remaining_bytes() == 0) return;
    line.SendToHost(input_.ConsumeRandomLengthString(1200), arrival_us);
  }

 private:
  FuzzedDataProvider& input_;
};

using fuzzing::QuietServices;

// Fires Timer3 until it stays off, as the event loop would.
void RunTimer(app::TForm1& form, port::VirtualClock& clock) {
  for (int n = 0; n < 4 && form.Timer3.Enabled(); ++n) {
    clock.AdvanceUs(std::int64_t{form.Timer3.Interval()} * 1000);
    form.FireTimer(form.Timer3);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The readout writes its file into the current folder.
  const auto folder =
      std::filesystem::temp_directory_path() / ("form_reply_fuzz." + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::uint8_t choice = input.ConsumeIntegral<std::uint8_t>();

  port::VirtualClock clock;
  port::MemoryLine line(clock);
  PieceDevice device(input);
  QuietServices services;
  auto serial = std::make_unique<port::MemoryPort>(line, &device, kDevice);
  app::FormOptions options;
  options.startup_device = kDevice;
  app::TForm1 form(services, clock, std::move(serial), options);
  form.Create();

  auto click = [&form](app::TButton& button) { form.RunEvent([&button] { button.Click(); }); };
  switch (choice % 7) {
    case 0: click(form.read_info); break;
    case 1: click(form.read_dl_cfg); break;
    case 2: click(form.read_data_time); break;
    case 3: click(form.read_all); break;
    case 4:
      click(form.search);
      RunTimer(form, clock);
      break;
    case 5: click(form.Button2); break;
    case 6:
      if (choice & 0x80) click(form.switch_mois_eps);
      click(form.read_info);
      click(form.read_flash);
      break;
  }
  return 0;
}
