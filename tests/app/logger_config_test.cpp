// "read dl cfg", "send dl cfg", the channel-list buttons, START and STOP.
#include <gtest/gtest.h>

#include "support/form_fixture.h"

namespace {

using testing_support::FormFixture;
using testing_support::FrameBytes;

// Takes one character per byte and keeps zero bytes, so payloads with padded serial numbers
// compare at their full length.
std::string Text(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// The logger holds a configuration with every kind of byte in it.
struct Fixture : FormFixture {
  Fixture() {
    auto& logger = device->logger;
    // Bytes 0 to 9 are the masks of CH[0] to CH[9], bytes 10 and 11 are OFFS (0x012C = 300) and
    // bytes 18 and 19 are DIVS (0x0010 = 16), high byte first. The A and B runs have distinct
    // values so that a shifted or dropped byte shows up.
    logger.config = {0x03, 0xFF, 0x01, 0x80, 0x00, 0x81, 0x11, 0x22, 0x33, 0x44, 0x01, 0x2C, 0xA1,
                     0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0x00, 0x10, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6};
    // Gives "4E0010" to "4E0025": each serial number must be six characters, since 16 of them take
    // the last 96 characters of the payload.
    for (int k = 0; k < 16; ++k) logger.serial_numbers[k] = "4E00" + std::to_string(10 + k);
  }
  // The payload of the "DS" frame the form just wrote.
  std::string SentPayload() const {
    const auto wire = Wire();
    // 174 is 26 bytes of frame before the payload, 52 hex digits for the 26 configuration bytes
    // and 96 serial characters. ASSERT_EQ cannot be used in a function that returns a value, so
    // the size is tested again before subspan, which must not start past the end.
    EXPECT_EQ(wire.size(), 174u);
    return wire.size() > 26 ? Text(std::span(wire).subspan(26)) : "";
  }
};

TEST(ReadLoggerConfig, FillsTheListsCellsAndSerialNumbers) {
  Fixture f;
  // The length is given because a plain literal would end at the zero byte. The cell shows only
  // what stands before that byte, "4E0", although six characters came.
  f.device->logger.serial_numbers[2] = std::string("4E0\0AB", 6);
  auto& form = *f.form;
  form.read_dl_cfg.Click();
  EXPECT_EQ(f.Wire(), FrameBytes(254, "DR"));
  EXPECT_EQ(form.Status.Panels[1], "Read Bytes:148");
  // Bit 0 of a mask is the first box, and boxes left out of the list are false: 0x03 ticks the
  // first two, and 0x80 further down ticks only the eighth.
  EXPECT_EQ(form.CH[0]->Checked, (std::array<bool, 8>{true, true}));
  EXPECT_EQ(form.CH[1]->Mask(), 0xFF);
  EXPECT_EQ(form.CH[2]->Checked, (std::array<bool, 8>{true}));
  EXPECT_EQ(form.CH[3]->Checked,
            (std::array<bool, 8>{false, false, false, false, false, false, false, true}));
  EXPECT_EQ(form.CH[5]->Mask(), 0x81);
  EXPECT_EQ(form.CH[9]->Mask(), 0x44);
  EXPECT_EQ(form.DLparameters.Cell(1, 1), "300");
  EXPECT_EQ(form.DLparameters.Cell(2, 1), "16");
  EXPECT_EQ(form.dl_1wch[0]->Text(), "4E0010");
  EXPECT_EQ(form.dl_1wch[2]->Text(), "4E0");
  EXPECT_EQ(form.dl_1wch[15]->Text(), "4E0025");
  EXPECT_EQ(form.LoggerConfigImage().Bytes, f.device->logger.config);
  EXPECT_TRUE(f.services.events.empty());
}

TEST(ReadLoggerConfig, ShortOrBadReplyIsAMemoryErrorAndChangesNothing) {
  for (const bool short_reply : {true, false}) {
    SCOPED_TRACE(short_reply ? "short" : "bad digit");
    Fixture f;
    auto& form = *f.form;
    form.read_dl_cfg.Click();
    const auto image = form.LoggerConfigImage().Bytes;
    // The device's state changes after the good read, so any part of the refused reply that
    // reached the window would differ from what is checked below.
    f.device->logger.config.fill(0);
    f.device->logger.serial_numbers.fill("000000");
    if (short_reply) {
      f.device->faults.short_by = 1;
    } else {
      f.device->handlers["DR"] = [](sim::SimDevice& d, const sim::SimFrame& frame,
                                    sim::SimResponder& out) {
        // 2 + 146 characters make the full 148, so only the lower-case "a" can cause the refusal.
        d.Reply(out, frame, "0a" + std::string(146, '0'));
      };
    }
    form.read_dl_cfg.Click();
    EXPECT_EQ(f.services.Messages(), std::vector<std::string>{"Memory error - try later"});
    EXPECT_EQ(form.LoggerConfigImage().Bytes, image);
    EXPECT_EQ(form.CH[1]->Mask(), 0xFF);
    EXPECT_EQ(form.DLparameters.Cell(1, 1), "300");
    EXPECT_EQ(form.dl_1wch[0]->Text(), "4E0010");
  }
}

TEST(SendLoggerConfig, AsksFirstAndNoSendsNothing) {
  Fixture f;
  auto& form = *f.form;
  form.read_dl_cfg.Click();
  const auto panels = form.Status.Panels;
  f.ClearWire();
  // No answer is queued, and the confirmation then counts as a no.
  form.send_dl_cfg.Click();
  ASSERT_EQ(f.services.events.size(), 1u);
  EXPECT_EQ(f.services.events[0].kind, "confirm");
  EXPECT_EQ(f.services.events[0].text, "             Are you sure?");
  EXPECT_EQ(f.services.events[0].title, "DA1.0");
  EXPECT_TRUE(f.Wire().empty());
  EXPECT_EQ(form.Status.Panels, panels);
}

TEST(SendLoggerConfig, ReadThenSendGivesBackWhatCame) {
  Fixture f;
  auto& form = *f.form;
  form.read_dl_cfg.Click();
  // A copy, because the send overwrites the device's own configuration; comparing against the live
  // one would prove nothing.
  const auto reply = f.device->logger;
  f.ClearWire();
  f.services.answers.push_back(true);
  form.send_dl_cfg.Click();
  std::string expected = "03FF0180008111223344012CA1A2A3A4A5A60010B1B2B3B4B5B6";
  // Configuration bytes go out as two upper-case hex digits each, but serial numbers go out as
  // their six characters, unconverted.
  for (const auto& serial : reply.serial_numbers) expected += serial;
  EXPECT_EQ(f.Wire(), FrameBytes(254, "DS", expected));
  EXPECT_EQ(form.Status.Panels[0], "Send Bytes:174");
  EXPECT_EQ(f.device->logger.config, reply.config);
  EXPECT_EQ(f.device->logger.serial_numbers, reply.serial_numbers);
}

TEST(SendLoggerConfig, EditedControlsGoIntoTheirBytes) {
  Fixture f;
  auto& form = *f.form;
  form.read_dl_cfg.Click();
  // The read has already ticked boxes, so each list is cleared before the wanted ones are set.
  form.CH[0]->SetMask(0);
  form.CH[0]->Checked[0] = form.CH[0]->Checked[1] = true;  // auto_start, overwrite
  form.CH[2]->SetMask(0);
  form.CH[2]->Checked[7] = true;
  form.DLparameters.SetCell(1, 1, "300");
  form.DLparameters.SetCell(2, 1, "65535");
  form.dl_1wch[0]->SetText("AB12");
  f.ClearWire();
  f.services.answers.push_back(true);
  form.send_dl_cfg.Click();
  const std::string payload = f.SentPayload();
  // Configuration byte k stands at payload characters 2k and 2k + 1, so OFFS (bytes 10 and 11)
  // begins at 20 and DIVS (18 and 19) at 36. The serial numbers begin at 52, where "AB12" is
  // filled up to six with zero bytes.
  EXPECT_EQ(payload.substr(0, 2), "03");
  EXPECT_EQ(payload.substr(2, 2), "FF");  // frame offsets 28, 29
  EXPECT_EQ(payload.substr(4, 2), "80");
  EXPECT_EQ(payload.substr(20, 4), "012C");           // frame offsets 46 to 49
  EXPECT_EQ(payload.substr(24, 12), "A1A2A3A4A5A6");  // held as received
  EXPECT_EQ(payload.substr(36, 4), "FFFF");
  EXPECT_EQ(payload.substr(52, 6), std::string("AB12\0\0", 6));
  EXPECT_EQ(form.LoggerConfigImage().Bytes[0], 0x03);
  // A send also updates the held image: the low byte of DIVS was 0x10 after the read and is now
  // 0xFF.
  EXPECT_EQ(form.LoggerConfigImage().Bytes[19], 0xFF);
}

TEST(SendLoggerConfig, UntouchedWindowSendsZerosAndSerialsOfF) {
  FormFixture f;
  auto& form = *f.form;
  // The two cells need a number even here, since an empty cell is a conversion error. Without a
  // read, the 16 serial numbers go out as six "F" characters each.
  form.DLparameters.SetCell(1, 1, "0");
  form.DLparameters.SetCell(2, 1, "0");
  f.services.answers.push_back(true);
  form.send_dl_cfg.Click();
  EXPECT_EQ(f.Wire(), FrameBytes(254, "DS", std::string(52, '0') + std::string(96, 'F')));
}

// Text that is no integer goes to the standard error box, while an integer outside 16 bits gets a
// message naming its row. Each case sets one of the two and leaves the other null, which is why
// the checks test the pointer before building a string from it.
TEST(SendLoggerConfig, BadCellStopsTheEncodingAndSendsNothing) {
  struct Case {
    const char* offs;
    const char* divs;
    const char* error;    // in the standard error box
    const char* message;  // in a message box
  };
  const Case cases[] = {
      // Before any read the cells are empty.
      {"", "", "'' is not a valid integer value", nullptr},
      {"12a", "0", "'12a' is not a valid integer value", nullptr},
      {"0", "x", "'x' is not a valid integer value", nullptr},
      {"70000", "0", nullptr, "OFFS 70000 is out of range 0 to 65535"},
      {"0", "-1", nullptr, "DIVS -1 is out of range 0 to 65535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.offs) + " / " + c.divs);
    FormFixture f;
    auto& form = *f.form;
    form.DLparameters.SetCell(1, 1, c.offs);
    form.DLparameters.SetCell(2, 1, c.divs);
    form.CH[1]->SetMask(0xFF);
    // The operator says yes, so the empty wire is due to the cell and not to the question.
    f.services.answers.push_back(true);
    form.send_dl_cfg.Click();
    EXPECT_TRUE(f.Wire().empty());
    EXPECT_EQ(form.Status.Panels[0], " Send Bytes: ");
    EXPECT_EQ(f.services.Errors(),
              c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
    EXPECT_EQ(f.services.Messages(),
              c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_EQ(form.LoggerConfigImage().Bytes[1], 0x00);  // the held image is untouched
  }
}

TEST(ChannelLists, SetAllAndClearAllTouchOnlyTheirList) {
  FormFixture f;
  auto& form = *f.form;
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // Buttons sS[i] and cS[i] act on CH[i + 1]. The list watched for side effects is CH[1], except
    // when i is 0 and CH[1] is itself the target; then it is CH[2].
    form.CH[i == 0 ? 2 : 1]->SetMask(0x5A);
    form.sS[i]->Click();
    EXPECT_EQ(form.CH[i + 1]->Mask(), 0xFF);
    form.cS[i]->Click();
    EXPECT_EQ(form.CH[i + 1]->Mask(), 0x00);
    EXPECT_EQ(form.CH[i == 0 ? 2 : 1]->Mask(), 0x5A);
    form.CH[i == 0 ? 2 : 1]->SetMask(0);
  }
  EXPECT_TRUE(f.Wire().empty());
}

TEST(StartStop, SendTheirFrameAndChangeOnlyTheStatusBar) {
  FormFixture f;
  auto& form = *f.form;
  form.start_dl.Click();
  EXPECT_EQ(f.Wire(), FrameBytes(254, "DB"));
  EXPECT_EQ(form.Status.Panels[0], "Send Bytes:26");
  EXPECT_EQ(f.device->logger.running, 1);
  EXPECT_EQ(form.Label47.Caption, "data logger state");
  // Wire() gathers everything written, so it is emptied for the second comparison to see the "DF"
  // frame alone.
  f.ClearWire();
  form.stop_dl.Click();
  EXPECT_EQ(f.Wire(), FrameBytes(254, "DF"));
  EXPECT_EQ(f.device->logger.running, 0);
}

}  // namespace
