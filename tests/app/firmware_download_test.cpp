// "Download software" and "Read botloader version" against the simulated
// bootloader: the file check, the entry sequence, the chunks on the wire
// and every answer of the bootloader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/form_fixture.h"
#include "support/temp_dir.h"

namespace {

using testing_support::FormFixture;
using testing_support::FrameBytes;
using testing_support::TempCurrentDir;
using Bytes = std::vector<std::uint8_t>;

// Its checksum is real: 0x10 for the length plus 0x78, the sum of the data bytes 0 to 15, gives
// 0x88, and 0x78 brings the total to 0x100, so the low byte is zero.
const std::string kData16 = ":10000000000102030405060708090A0B0C0D0E0F78";
// Here the bytes before the checksum add up to 0x34C, and 0x4C + 0xB4 = 0x100. Changing the last
// digit to 5 is enough to make the record fail the file check.
const std::string kData4 = ":04001000DEADBEEFB4";
const std::string kEnd = ":00000001FF";
// The line end after the last record matters: it opens an empty fourth line, which goes out as a
// chunk of its own if the device accepts the end record.
const std::string kGoodFile = kData16 + "\r\n" + kData4 + "\r\n" + kEnd + "\r\n";

Bytes ToBytes(const std::string& text) { return {text.begin(), text.end()}; }

// The entry sequence for letter X at `address`, as written.
Bytes EntryBytes(std::uint8_t address, char letter) {
  // The frame is 26 bytes long, so the whole sequence is 25 + 1 + 26 = 52 bytes: the frame without
  // its last byte, a lone 'L', then the frame in full.
  Bytes frame = FrameBytes(address, std::string("L") + letter);
  Bytes out(frame.begin(), frame.end() - 1);
  out.push_back('L');
  out.insert(out.end(), frame.begin(), frame.end());
  return out;
}

// A record line as its chunk: 0xFF for ":", CR for the line end.
Bytes ChunkOf(const std::string& line) {
  // The CR is added before the first byte is replaced, so the chunk is never empty. An empty line
  // would give a lone 0xFF, the form the tests expect for blank lines.
  Bytes chunk = ToBytes(line + "\r");
  chunk[0] = 0xFF;
  return chunk;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Member order matters: the temporary folder is current before the form is built and outlives it,
// and the two references bind to parts of the fixture, so they must follow it.
struct FirmwareDownload : ::testing::Test {
  void Download(const std::string& file_text, const std::string& name = "prog.hex") {
    // The choice is queued before the click because the open dialog takes its answer from this
    // queue; with nothing queued the dialog counts as cancelled.
    f.services.choices.push_back(dir.Write(name, file_text));
    f.form->Downloadsoftware1.Click();
  }
  TempCurrentDir dir;
  FormFixture f;
  app::TForm1& form = *f.form;
  sim::SimBootloader& boot = f.device->bootloader;
};

TEST_F(FirmwareDownload, CancelSendsNothing) {
  form.Downloadsoftware1.Click();
  ASSERT_EQ(f.services.events.size(), 1u);
  EXPECT_EQ(f.services.events[0].kind, "open");
  EXPECT_EQ(f.services.events[0].text, "prog.hex");
  EXPECT_EQ(f.services.events[0].filter_index, 2);
  EXPECT_EQ(form.OpenDialog1.InitialDir, dir.path().string());
  EXPECT_TRUE(f.port->Events().empty());
  EXPECT_EQ(form.Status.Panels[2], "");
}

TEST_F(FirmwareDownload, GoodFileGoesOutChunkByChunk) {
  Download(kGoodFile);
  // The bootloader ends the run itself here by answering the end record with 'D', so the empty
  // line after the final line end is not sent.
  EXPECT_EQ(f.services.Messages(), std::vector<std::string>{"Download successfull"});
  EXPECT_EQ(f.Wire(),
            Concat({EntryBytes(254, 'D'), ChunkOf(kData16), ChunkOf(kData4), ChunkOf(kEnd)}));
  EXPECT_EQ(boot.program, (std::vector<std::string>{kData16, kData4, kEnd}));
  // The panel shows the 26 bytes of the last entry write, not the 52 of the whole entry nor the
  // chunks that followed.
  EXPECT_EQ(form.Status.Panels[0], "Send Bytes:26");
  EXPECT_EQ(form.Status.Panels[2], (dir.path() / "prog.hex").string());
  EXPECT_EQ(form.Label20.Caption, "3");
  EXPECT_GE(f.services.repaints, 4);  // the blank, then every line
}

TEST_F(FirmwareDownload, EntryPurgesThenWaits100MsBetweenItsWrites) {
  Download(kGoodFile);
  const auto& events = f.port->Events();
  ASSERT_GE(events.size(), 5u);
  using Kind = port::PortEvent::Kind;
  EXPECT_EQ(events[0].kind, Kind::purge_receive);
  EXPECT_EQ(events[1].kind, Kind::purge_transmit);
  EXPECT_EQ(events[2].kind, Kind::write);
  EXPECT_EQ(events[2].bytes.size(), 25u);
  EXPECT_EQ(events[3].kind, Kind::write);
  EXPECT_EQ(events[3].bytes, Bytes{'L'});
  // Port times are in microseconds, so the three writes start at t, t + 100 ms and t + 200 ms.
  EXPECT_EQ(events[3].time_us - events[2].time_us, 100'000);
  EXPECT_EQ(events[4].kind, Kind::write);
  EXPECT_EQ(events[4].bytes.size(), 26u);
  EXPECT_EQ(events[4].time_us - events[3].time_us, 100'000);
  // The entry's answer is read once and not looked at.
  EXPECT_EQ(events[5].kind, Kind::read);
  EXPECT_EQ(events[5].requested, 1u);
}

TEST_F(FirmwareDownload, SilentDeviceGetsTheEntryAndTheFirstChunkThenTimeout) {
  f.device->faults.silent = true;
  Download(kGoodFile);
  // The missing answer to the entry does not stop the download. Silence is noticed only after the
  // first chunk, which is why that chunk is still on the wire and the line count is 1.
  EXPECT_EQ(f.Wire(), Concat({EntryBytes(254, 'D'), ChunkOf(kData16)}));
  EXPECT_EQ(f.services.Messages(), std::vector<std::string>{"Timeout"});
  EXPECT_EQ(form.Label20.Caption, "1");
}

TEST_F(FirmwareDownload, EveryAnswerButAcceptStopsWithItsMessage) {
  struct Case {
    std::optional<std::uint8_t> answer;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {'F', {"Error of begin of line"}},
      {'A', {"Invalid line address"}},
      {'E', {"Checksum Error"}},
      {'D', {"Download successfull"}},
      {'B', {"Waiting timeout"}},
      {'C', {"Verify Error"}},
      {'Z', {}},
      {std::nullopt, {"Timeout"}},
  };
  for (const auto& c : cases) {
    f.services.Clear();
    f.ClearWire();
    // The fault falls on the second record, so the first is accepted normally and the third must
    // not appear on the wire, whatever the answer was.
    boot.fault_line = 2;
    boot.fault_answer = c.answer;
    Download(kGoodFile);
    EXPECT_EQ(f.services.Messages(), c.messages) << int(c.answer.value_or(0));
    EXPECT_EQ(f.Wire(), Concat({EntryBytes(254, 'D'), ChunkOf(kData16), ChunkOf(kData4)}));
    EXPECT_EQ(form.Label20.Caption, "2");
  }
}

TEST_F(FirmwareDownload, DeviceThatAcceptsTheEndRecordGetsTheChunkAfterTheFinalLineEnd) {
  boot.accept_end_record = true;
  Download(kGoodFile);
  EXPECT_EQ(f.Wire(), Concat({EntryBytes(254, 'D'), ChunkOf(kData16), ChunkOf(kData4),
                              ChunkOf(kEnd), Bytes{0xFF}}));
  EXPECT_EQ(f.services.Messages(), std::vector<std::string>{"Download successfull"});
}

TEST_F(FirmwareDownload, LastLineWithoutLineEndIsTheLastChunk) {
  // Without this the end record would be answered with 'D' and the success message would appear;
  // accepting it lets the sender run into the end of the file.
  boot.accept_end_record = true;
  Download(kData4 + "\r\n" + kEnd);
  EXPECT_EQ(f.Wire(), Concat({EntryBytes(254, 'D'), ChunkOf(kData4), ChunkOf(kEnd)}));
  EXPECT_TRUE(f.services.Messages().empty());  // accepted, and the file is at its end
}

TEST_F(FirmwareDownload, LfLineEndsAndEmptyLinesGiveTheSameChunksAsCrLf) {
  const std::string crlf = kData16 + "\r\n\r\n" + kData4 + "\r\n" + kEnd + "\r\n";
  const std::string lf = kData16 + "\n\n" + kData4 + "\n" + kEnd + "\n";
  Download(crlf, "crlf.hex");
  const Bytes crlf_wire = f.Wire();
  // The wire is cleared between the two downloads so that the second is compared alone. The
  // messages are not cleared, so both successes are expected at the end.
  f.ClearWire();
  Download(lf, "lf.hex");
  EXPECT_EQ(f.Wire(), crlf_wire);
  EXPECT_EQ(crlf_wire, Concat({EntryBytes(254, 'D'), ChunkOf(kData16), Bytes{0xFF}, ChunkOf(kData4),
                               ChunkOf(kEnd)}));
  EXPECT_EQ(f.services.Messages(),
            (std::vector<std::string>{"Download successfull", "Download successfull"}));
}

TEST_F(FirmwareDownload, BadFileIsReportedWithItsLineAndNothingIsSent) {
  struct Case {
    std::string file;
    std::string message_end;
  };
  const std::vector<Case> cases = {
      {kData16 + "\r\n:04001000DEADBEEFB5\r\n" + kEnd, ": line 2 has a wrong checksum"},
      {kData16 + "\r\nhello\r\n" + kEnd, ": line 2 is not an Intel HEX record"},
      {"\xEF\xBB\xBF" + kGoodFile, ": line 1 is not an Intel HEX record"},
      {kData4 + "\r\n:13002000000102030405060708090A0B0C0D0E0F10111222\r\n" + kEnd,
       ": line 2 is longer than 48 characters"},
      {kData16 + "\r\n" + kData4 + "\r\n", ": line 3 ends the file without an end-of-file record"},
  };
  for (const auto& c : cases) {
    f.services.Clear();
    const std::string path = dir.Write("bad.hex", c.file);
    f.services.choices.push_back(path);
    form.Downloadsoftware1.Click();
    EXPECT_EQ(f.services.Messages(),
              std::vector<std::string>{"Cannot download " + path + c.message_end});
    EXPECT_TRUE(f.port->Events().empty());
  }
  // No bad file may get as far as the entry sequence, since the check covers the whole file before
  // the first byte is written.
  EXPECT_EQ(boot.entries, 0);
}

TEST_F(FirmwareDownload, FileThatCannotBeOpenedIsReportedAndNothingIsSent) {
  f.services.choices.push_back((dir.path() / "missing.hex").string());
  form.Downloadsoftware1.Click();
  EXPECT_EQ(f.services.Messages(), std::vector<std::string>{"Cannot open the file " +
                                                            (dir.path() / "missing.hex").string()});
  EXPECT_TRUE(f.port->Events().empty());
}

TEST_F(FirmwareDownload, DevicesPipesAndHugeFilesAreRefusedAndNothingIsSent) {
  const std::string base = dir.path().string() + "/";
  std::filesystem::create_symlink("/dev/zero", base + "zero.hex");
  // Opening a pipe for reading normally blocks until a writer appears, and none does here, so a
  // plain open would hang the test.
  ASSERT_EQ(::mkfifo((base + "fifo.hex").c_str(), 0600), 0);
  // Blank lines pass the check; this many would be millions of chunks.
  const std::size_t blank_lines = 8 * 1024 * 1024;
  std::string huge;
  huge.reserve(2 * blank_lines + kGoodFile.size());
  // The blank lines alone take 8 Mi * 2 bytes = 16 MiB exactly; the good file appended to them
  // takes the size over the limit.
  for (std::size_t i = 0; i < blank_lines; ++i) huge += "\r\n";
  dir.Write("huge.hex", huge + kGoodFile);
  struct Case {
    std::string name;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"zero.hex", "Cannot open the file " + base + "zero.hex: it is not a regular file"},
      {"fifo.hex", "Cannot open the file " + base + "fifo.hex: it is not a regular file"},
      {"huge.hex", "The file " + base + "huge.hex is larger than 16 MiB"},
  };
  for (const auto& c : cases) {
    f.services.Clear();
    f.services.choices.push_back(base + c.name);
    form.Downloadsoftware1.Click();
    EXPECT_EQ(f.services.Messages(), std::vector<std::string>{c.message});
    EXPECT_TRUE(f.port->Events().empty()) << c.name;
  }
  EXPECT_EQ(boot.entries, 0);
}

TEST_F(FirmwareDownload, ChosenFilesFolderBecomesTheCurrentFolder) {
  dir.Write("sub/prog.hex", kGoodFile);
  f.services.choices.push_back("sub/prog.hex");  // relative, as typed
  form.Downloadsoftware1.Click();
  EXPECT_EQ(f.services.Messages(), std::vector<std::string>{"Download successfull"});
  // The panel keeps the path as typed, although it no longer resolves from the new current folder.
  EXPECT_EQ(form.Status.Panels[2], "sub/prog.hex");
  EXPECT_EQ(std::filesystem::current_path(), dir.path() / "sub");
  form.Downloadsoftware1.Click();  // cancelled: starts in the new folder
  EXPECT_EQ(form.OpenDialog1.InitialDir, (dir.path() / "sub").string());
  EXPECT_EQ(form.OpenDialog1.FileName, "prog.hex");
}

TEST_F(FirmwareDownload, ProgressCountsTheLines) {
  std::vector<std::pair<long, long>> seen;
  form.OnProgress = [&](const std::string& event, long value, long max, const std::string&) {
    EXPECT_EQ(event, "line");
    seen.emplace_back(value, max);
  };
  // The fourth step is reached only if the end record is accepted; a 'D' would stop the count at
  // 3. The maximum is 4 because the empty line after the final line end counts too.
  boot.accept_end_record = true;
  Download(kGoodFile);
  EXPECT_EQ(seen, (std::vector<std::pair<long, long>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
}

TEST(BootloaderVersion, EntersTheBootloaderAndArmsTheDeferredRead) {
  FormFixture f;
  f.form->TDR_adr.SetText("17");
  // The simulated device moves to the address in the edit field, so the entry frame is addressed
  // to it and it can answer.
  f.device->address = 17;
  f.form->Readbotloaderversion1.Click();
  EXPECT_EQ(f.Wire(), EntryBytes(17, 'V'));
  EXPECT_EQ(f.form->Status.Panels[0], "Send Bytes:26");
  EXPECT_TRUE(f.form->Timer3.Enabled());
  EXPECT_EQ(f.form->Timer3.Interval(), 200u);
  // Five bytes is the length of the version text, "B2.04".
  EXPECT_EQ(f.form->DeferredReply().ExpectedLength, 5u);
  // The receive purge after the frame comes before the answer arrives, so
  // the answer waits for the timer's read.
  EXPECT_EQ(f.port->Events().back().kind, port::PortEvent::Kind::purge_receive);
  // Advancing the clock by the timer's interval triggers the deferred read. The timer then
  // switches itself off, so the reply is read once.
  f.Wait(200);
  EXPECT_FALSE(f.form->Timer3.Enabled());
  EXPECT_EQ(f.form->Label20.Caption, "B2.04");
  EXPECT_EQ(f.form->Status.Panels[1], "Read Bytes:5");
}

}  // namespace
