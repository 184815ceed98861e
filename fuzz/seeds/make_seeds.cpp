// Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from
// the simulator's own answers: the demo bus behind the in-memory line, each
// click's replies recorded as they come. Run it from the source folder:
//   build/fuzz/bin/make_fuzz_seeds fuzz/corpus
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "../quiet_services.h"
#include "app/form.h"
#include "files/config_file.h"
#include "link/hex_codec.h"
#include "port/memory_port.h"
#include "sim/demo_bus.h"
#include "sim/sim_bus.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kDevice = "/dev/seed-line";
constexpr std::size_t kReadoutPieces = 8;  // enough blocks to cross records

// Passes every write to the simulated bus and keeps the answer to each, as
// the pieces form_reply_fuzz hands out.
class RecordingBus final : public port::LineEndpoint {
 public:
  RecordingBus() { sim::PopulateDemoBus(bus); }
  void OnHostBytes(std::span<const std::uint8_t> bytes, std::int64_t arrival_us,
                   port::MemoryLine& line) override {
    Capture out(line);
    bus.Receive(bytes, arrival_us, out, line.ByteUs());
    pieces.push_back(out.sent);
  }
  sim::SimBus bus;
  std::vector<std::string> pieces;

 private:
  struct Capture final : sim::SimResponder {
    explicit Capture(port::MemoryLine& l) : line(l) {}
    void Send(const std::string& bytes, std::int64_t at_us) override {
      sent += bytes;
      line.SendToHost(bytes, at_us);
    }
    port::MemoryLine& line;
    std::string sent;
  };
};

using fuzzing::QuietServices;

// The answers to each write of one click (form_reply_fuzz's choice).
std::vector<std::string> Replies(std::uint8_t choice) {
  port::VirtualClock clock;
  port::MemoryLine line(clock);
  RecordingBus device;
  if (choice == 6)  // a short readout: the flash answers a few blocks only
    device.bus.Device(254)->flash.faults.silent_after_blocks = kReadoutPieces;
  QuietServices services;
  app::FormOptions options;
  options.startup_device = kDevice;
  app::TForm1 form(services, clock, std::make_unique<port::MemoryPort>(line, &device, kDevice),
                   options);
  form.Create();
  device.pieces.clear();
  switch (choice) {
    case 0: form.read_info.Click(); break;
    case 1: form.read_dl_cfg.Click(); break;
    case 2: form.read_data_time.Click(); break;
    case 3: form.read_all.Click(); break;
    case 4:
      form.search.Click();
      clock.AdvanceUs(std::int64_t{form.Timer3.Interval()} * 1000);
      form.FireTimer(form.Timer3);
      break;
    case 5: form.Button2.Click(); break;
    case 6:
      form.read_info.Click();
      form.read_flash.Click();
      fs::remove(form.LastMeasurementFile());
      break;
  }
  return device.pieces;
}

// The pieces as FuzzedDataProvider's random-length strings, the choice in
// the last byte (where it takes integers from).
std::string ProviderInput(const std::vector<std::string>& pieces, std::uint8_t choice) {
  std::string data;
  for (const std::string& piece : pieces) {
    for (char c : piece) {
      data += c;
      if (c == '\\') data += '\\';
    }
    data += "\\x";
  }
  return data + static_cast<char>(choice);
}

void Write(const fs::path& folder, const std::string& target, const std::string& name,
           const std::string& bytes) {
  fs::create_directories(folder / target);
  std::ofstream(folder / target / name, std::ios::binary) << bytes;
}

// The first piece of `pieces` that is not empty.
std::string FirstReply(const std::vector<std::string>& pieces) {
  for (const std::string& piece : pieces)
    if (!piece.empty()) return piece;
  return {};
}

std::string HexRecord(std::uint8_t type, std::uint16_t address, const std::string& data) {
  std::string line = ":";
  std::uint8_t sum = 0;
  auto add = [&](std::uint8_t b) {
    devlink::AppendHexByte(line, b);
    sum = static_cast<std::uint8_t>(sum + b);
  };
  add(static_cast<std::uint8_t>(data.size()));
  add(static_cast<std::uint8_t>(address >> 8));
  add(static_cast<std::uint8_t>(address));
  add(type);
  for (char c : data) add(static_cast<std::uint8_t>(c));
  add(static_cast<std::uint8_t>(-sum));
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = fs::absolute(argc > 1 ? argv[1] : "fuzz/corpus");
  const fs::path scratch = fs::temp_directory_path() / "make_fuzz_seeds";
  fs::create_directories(scratch);
  fs::current_path(scratch);  // the readout's file lands here

  std::vector<std::vector<std::string>> replies;
  for (std::uint8_t choice = 0; choice < 7; ++choice) {
    replies.push_back(Replies(choice));
    Write(folder, "form_reply_fuzz", "click" + std::to_string(choice),
          ProviderInput(replies.back(), choice));
  }
  const std::string state = FirstReply(replies[0]);
  const std::string config = FirstReply(replies[1]);
  const std::string clock = FirstReply(replies[2]);
  const std::string probe = FirstReply(replies[3]);
  Write(folder, "logger_state_fuzz", "demo", state);
  Write(folder, "logger_config_fuzz", "demo", config);
  Write(folder, "clock_fuzz", "demo", clock);
  Write(folder, "probe_image_fuzz", "demo", probe);
  Write(folder, "search_reply_fuzz", "demo", FirstReply(replies[4]));
  for (std::size_t i = 0; i < replies[5].size(); ++i)
    if (!replies[5][i].empty())
      Write(folder, "sensor_code_fuzz", "reply" + std::to_string(i), replies[5][i]);

  // The readout's blocks: the pieces after the lone "RR" (frame, then
  // address; the address write brings the block).
  std::string blocks;
  for (std::size_t i = 2; i < replies[6].size(); ++i) blocks += replies[6][i];
  Write(folder, "flash_readout_fuzz", "text", std::string(1, '\x0C') + blocks);
  const auto decoded = devlink::DecodeHex(blocks).value_or(std::vector<std::uint8_t>{});
  Write(folder, "flash_readout_fuzz", "bytes",
        std::string(1, '\x0E') + std::string(decoded.begin(), decoded.end()));

  Write(folder, "config_file_fuzz", "demo",
        files::EncodeConfigFile(17, probe.substr(0, files::kImageTextLength)));
  Write(folder, "hex_file_fuzz", "crlf",
        HexRecord(0, 0, "\x0C\x94\x34\x00") + "\r\n" + HexRecord(0, 4, "0123456789abcdefgh") +
            "\r\n" + HexRecord(1, 0, "") + "\r\n");
  Write(folder, "hex_file_fuzz", "lf",
        HexRecord(0, 0x100, "\xFF\x00") + "\n" + HexRecord(1, 0, "") + "\n\x1A");
  // Scripts that touch each area of the window, for the script target.
  Write(folder, "script_line_fuzz", "logger",
        "click read_info\nclick read_dl_cfg\nspin pll16 3\ntick CH1 0 1\nclick send_dl_cfg\n"
        "answer yes\nclick read_data_time\nclick read_flash\nwait 400\nprint Status\n");
  Write(folder, "script_line_fuzz", "bus",
        "click search\nwait 300\nset ComboBox1 T12345FE\nkeydown ComboBox1 13\ntype nadr1w 12\n"
        "click Button2\nwait 200\nprint ComboBox1\n");
  Write(folder, "script_line_fuzz", "probe",
        "type TDR_adr 17\nbackspace TDR_adr\nclick read_all\ncell param1 1 1 77\n"
        "set Modbus_adr 100\nleave Modbus_adr\nclick set_modbus_adr\nchoose tdr.cfg\n"
        "click SaveAs1\nchoose tdr.cfg\nclick OpenCFG1\nprint param1 1 1\n");
  Write(folder, "script_line_fuzz", "firmware",
        "choose prog.hex\nclick Downloadsoftware1\nclick Readbotloaderversion1\nwait 300\n"
        "click com31\nclick start_dl\nclick stop_dl\n");
  fs::remove_all(scratch);
  std::cout << "seeds written to " << folder.string() << '\n';
  return 0;
}
