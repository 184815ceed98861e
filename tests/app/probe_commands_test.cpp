// The single-setting commands of the service page and the drain button.
#include <gtest/gtest.h>

#include "probe/probe_image.h"
#include "support/form_fixture.h"

namespace {

using testing_support::FormFixture;
using testing_support::FrameBytes;

// Every sending button clears the receive and then the transmit buffer and
// writes its frame in one write; none of them reads.
TEST(ProbeCommands, EverySendClearsBothBuffersThenWritesOnce) {
  using Kind = port::PortEvent::Kind;
  // The button is held as a pointer to member, so that each case can press it on a form of its
  // own, free of the earlier cases' state.
  struct Case {
    const char* name;
    app::TButton app::TForm1::*button;
    std::vector<std::uint8_t> bytes;
  };
  // A throwaway fixture supplies the expected text. This holds because each new fixture starts
  // with the same probe record.
  const std::string record_text = [] {
    FormFixture g;
    return probe::ProbeImageText(g.device->probe.record);
  }();
  const Case cases[] = {
      {"SA", &app::TForm1::set_modbus_adr, FrameBytes(254, "SA", record_text)},
      {"SQ", &app::TForm1::Button1, FrameBytes(254, "SQ", "8203")},
      {"SO", &app::TForm1::power_on_off, FrameBytes(254, "SO")},
      {"SR", &app::TForm1::Button8, FrameBytes(254, "SR", "0F")},  // LAB from the record
      {"SC", &app::TForm1::Button22, FrameBytes(254, "SC", "0AFF")},
      {"stop generator", &app::TForm1::Button6, {0x00}},
      {"E0RB", &app::TForm1::Button55, {0x5E, 0x45, 0x30, 0x52, 0x42, 0x7E}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormFixture f;
    // "SA" encodes every cell of the record and would stop at an empty one. The read also sets the
    // mask that "SR" sends, 0F here. Rows 7 and 8 of param1 are not part of the record, so "SC"
    // needs them filled by hand.
    f.form->read_all.Click();  // the record "SA" sends back
    f.form->param1.SetCell(1, 7, "10");
    f.form->param1.SetCell(1, 8, "255");
    // This also drops the logged port events of the read, otherwise the count of three below would
    // not hold.
    f.ClearWire();
    // Queued for the question that "SA" asks before it sends.
    f.services.answers.push_back(true);
    (f.form.get()->*c.button).Click();
    const auto& events = f.port->Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::purge_receive);
    EXPECT_EQ(events[1].kind, Kind::purge_transmit);
    EXPECT_EQ(events[2].kind, Kind::write);
    EXPECT_EQ(events[2].bytes, c.bytes);
    EXPECT_EQ(f.form->Status.Panels[0], "Send Bytes:" + std::to_string(c.bytes.size()));
  }
}

// Each value goes out as two hex digits, PLL first. The form starts with 130 and 3, which gives
// "8203"; 200 and 0 give "C800". Four characters after the 26 bytes of frame make 30.
TEST(ProbeCommands, PllAndDivGoOutAsTwoBytes) {
  FormFixture f;
  f.form->Button1.Click();
  EXPECT_EQ(f.Wire(), FrameBytes(254, "SQ", "8203"));
  EXPECT_EQ(f.device->probe.pll_div, "8203");
  f.ClearWire();
  f.form->pll16.SetValue(200);
  f.form->div16.SetValue(0);
  f.form->Button1.Click();
  EXPECT_EQ(f.Wire(), FrameBytes(254, "SQ", "C800"));
  EXPECT_EQ(f.form->Status.Panels[0], "Send Bytes:30");
}

// The mask comes from the boxes of CLB[1], not from the device: 00 before any read, and 80 once
// the eighth box, bit 7, is ticked.
TEST(ProbeCommands, ChannelMaskOfLab) {
  FormFixture f;
  f.form->Button8.Click();
  EXPECT_EQ(f.Wire(), FrameBytes(254, "SR", "00"));
  f.ClearWire();
  f.form->CLB[1]->Checked[7] = true;
  f.form->Button8.Click();
  EXPECT_EQ(f.Wire(), FrameBytes(254, "SR", "80"));
  EXPECT_EQ(f.device->probe.channel_mask, "80");
}

TEST(ProbeCommands, AuxSendsTheLowEightBitsOfRowsSevenAndEight) {
  struct Case {
    const char* row7;
    const char* row8;
    const char* payload;
  };
  // Here values are cut to eight bits, not refused as in the record: 266 is 0x10A and leaves 0A,
  // -1 leaves FF, 256 leaves 00.
  for (const Case& c :
       {Case{"10", "255", "0AFF"}, Case{"266", "-1", "0AFF"}, Case{"0", "256", "0000"}}) {
    SCOPED_TRACE(c.payload);
    FormFixture f;
    f.form->param1.SetCell(1, 7, c.row7);
    f.form->param1.SetCell(1, 8, c.row8);
    f.form->Button22.Click();
    EXPECT_EQ(f.Wire(), FrameBytes(254, "SC", c.payload));
    EXPECT_TRUE(f.services.events.empty());
  }
}

// Row 7 is valid and row 8 is not. Both are converted before anything is written, so no
// half-filled frame goes out.
TEST(ProbeCommands, AuxWithNoIntegerSendsNothing) {
  FormFixture f;
  f.form->param1.SetCell(1, 7, "10");
  f.form->param1.SetCell(1, 8, "x");
  f.form->Button22.Click();
  EXPECT_TRUE(f.Wire().empty());
  EXPECT_EQ(f.services.Errors(), std::vector<std::string>{"'x' is not a valid integer value"});
}

TEST(ProbeCommands, PowerStopGeneratorAndE0rb) {
  FormFixture f;
  f.form->power_on_off.Click();
  f.form->power_on_off.Click();
  EXPECT_EQ(f.device->probe.power_commands, 2);
  f.ClearWire();
  // This button and Button55 write bare bytes without the 26-byte frame, so the panel counts just
  // 1 and 6.
  f.form->Button6.Click();
  EXPECT_EQ(f.Wire(), std::vector<std::uint8_t>{0x00});
  EXPECT_EQ(f.form->Status.Panels[0], "Send Bytes:1");
  f.ClearWire();
  f.form->Button55.Click();
  EXPECT_EQ(f.Wire(), (std::vector<std::uint8_t>{0x5E, 0x45, 0x30, 0x52, 0x42, 0x7E}));
  EXPECT_EQ(f.form->Status.Panels[0], "Send Bytes:6");
}

TEST(ProbeCommands, Read200WithNothingPendingShowsZeroAfterTheTimeOut) {
  FormFixture f;
  const auto start = f.clock.MonotonicUs();
  f.form->Button7.Click();
  EXPECT_EQ(f.form->Status.Panels[1], "Read Bytes:0");
  // Start-up time-outs: 200 x 1 + 300 ms; nothing written, nothing purged.
  EXPECT_EQ(f.clock.MonotonicUs() - start, 500'000);
  // The read is the only port event: the button purges nothing, so bytes already waiting are not
  // thrown away.
  ASSERT_EQ(f.port->Events().size(), 1u);
  EXPECT_EQ(f.port->Events()[0].kind, port::PortEvent::Kind::read);
  EXPECT_EQ(f.port->Events()[0].requested, 200u);
}

}  // namespace
