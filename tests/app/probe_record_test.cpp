// The probe record between the device and the service page: read_all,
// "Set Modbus Address", and the checks of every cell.
#include <gtest/gtest.h>

#include "probe/probe_image.h"
#include "support/form_fixture.h"

namespace {

using testing_support::FormFixture;
using testing_support::FrameBytes;

// Skips the 26 bytes that come before the payload. The size test keeps the iterator inside an
// empty or bare frame, for which the result is empty.
std::string SentPayload(const FormFixture& f) {
  const auto wire = f.Wire();
  return wire.size() > 26 ? std::string(wire.begin() + 26, wire.end()) : std::string();
}

// The device's record with one field changed.
void SetDeviceField(FormFixture& f, std::size_t field, probe::FieldValue value) {
  // The whole record is decoded and encoded again, so the caller can name a field by its number
  // and need not know its offset or packing.
  auto fields = probe::DecodeProbeFields(f.device->probe.record);
  fields[field] = value;
  f.device->probe.record = probe::EncodeProbeFields(fields);
}

struct ProbeRecord : ::testing::Test {
  void ReadAll() {
    f.form->read_all.Click();
    // Leaves only what the test itself sends on the wire afterwards.
    f.ClearWire();
  }
  void SendAll(bool yes) {
    // The answer must be queued before the click, because the question is asked and answered
    // within it.
    f.services.answers.push_back(yes);
    f.form->set_modbus_adr.Click();
  }
  // `f` has to stay above `form`: members are initialised in the order they are declared, and the
  // reference is taken from f.form.
  FormFixture f;
  app::TForm1& form = *f.form;
};

TEST_F(ProbeRecord, ReadAllFillsTheServicePage) {
  // These three cells do not belong to the record. They are filled beforehand to show that
  // decoding leaves them alone.
  form.channels.SetCell(3, 9, "keep");
  form.channels.SetCell(4, 9, "this");
  form.param1.SetCell(1, 7, "10");
  form.read_all.Click();
  EXPECT_EQ(f.Wire(), FrameBytes(254, "RE"));
  EXPECT_EQ(form.Status.Panels[1], "Read Bytes:250");
  EXPECT_TRUE(f.services.events.empty());
  EXPECT_EQ(form.param1.Cell(1, 1), "3");
  EXPECT_EQ(form.param1.Cell(1, 2), "100");
  EXPECT_EQ(form.Modbus_adr.Text(), "100");
  EXPECT_EQ(form.parameters.Cell(1, 1), "1200");
  EXPECT_EQ(form.parameters.Cell(2, 6), "40");
  // A calibration value takes two cells, the mantissa in row 1 and its exponent in row 2 of the
  // same column: 12345 with exponent -5.
  EXPECT_EQ(form.cal_con.Cell(1, 1), "12345");
  EXPECT_EQ(form.cal_con.Cell(2, 1), "-5");
  EXPECT_EQ(form.cal_con.Cell(1, 5), "-1048575");
  EXPECT_EQ(form.temperature_coef.Cell(4, 2), "-3");
  EXPECT_EQ(form.channels.Cell(1, 9), "120");
  EXPECT_EQ(form.channels.Cell(2, 9), "2");
  EXPECT_EQ(form.channels.Cell(4, 8), "3070");
  // CLB0 from 0x81: "a_cal" and "off mux".
  EXPECT_EQ(form.CLB[0]->Checked,
            (std::array<bool, 8>{true, false, false, false, false, false, false, true}));
  EXPECT_EQ(form.CLB[2]->Mask(), 0xFF);
  // Outside the record.
  EXPECT_EQ(form.channels.Cell(3, 9), "keep");
  EXPECT_EQ(form.channels.Cell(4, 9), "this");
  EXPECT_EQ(form.param1.Cell(1, 7), "10");
}

TEST_F(ProbeRecord, ReadAllWaits100MsThenReadsUpTo250Bytes) {
  using Kind = port::PortEvent::Kind;
  form.read_all.Click();
  const auto& events = f.port->Events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, Kind::purge_receive);
  EXPECT_EQ(events[1].kind, Kind::purge_transmit);
  EXPECT_EQ(events[2].kind, Kind::write);
  EXPECT_EQ(events[3].kind, Kind::read);
  EXPECT_EQ(events[3].requested, 250u);
  // The log is in microseconds, so 100'000 is the 100 ms pause between the write and the read.
  EXPECT_EQ(events[3].time_us - events[2].time_us, 100'000);
  EXPECT_EQ(form.Status.Panels[0], "Send Bytes:26");
}

TEST_F(ProbeRecord, SendAllSendsTheRecordBackExactly) {
  ReadAll();
  SendAll(true);
  ASSERT_EQ(f.services.events.size(), 1u);
  EXPECT_EQ(f.services.events[0].text, "             Are you sure?");
  EXPECT_EQ(f.services.events[0].title, "DIZ1.1");
  EXPECT_EQ(f.Wire(), FrameBytes(254, "SA", probe::ProbeImageText(f.device->probe.record)));
  // 250 characters of record, two for each of its 125 bytes, after 26 bytes of frame.
  EXPECT_EQ(form.Status.Panels[0], "Send Bytes:276");
}

// Modbus_adr is copied into row 2 of param1 before the cells are encoded, so the text box wins
// over the cell. 17 is 0x11 and goes into the record's second byte, characters 2 and 3 of the
// payload.
TEST_F(ProbeRecord, ModbusAddressReachesTheRecordFirst) {
  ReadAll();
  form.Modbus_adr.SetText("17");
  SendAll(true);
  EXPECT_EQ(SentPayload(f).substr(2, 2), "11");
  EXPECT_EQ(form.param1.Cell(1, 2), "17");
  EXPECT_EQ(f.device->probe.record.bytes[1], 17);
}

// The cells are still empty here, so encoding them would raise a conversion error. No error, and
// an address cell that is still empty, show that a no returns before the address is copied.
TEST_F(ProbeRecord, AnswerNoSendsNothingAndReadsNoCell) {
  SendAll(false);
  EXPECT_TRUE(f.Wire().empty());
  EXPECT_TRUE(f.services.Errors().empty());
  EXPECT_TRUE(form.param1.Cell(1, 2).empty());
}

TEST_F(ProbeRecord, EncodeBeforeAnyDecodeStopsAtTheFirstCell) {
  SendAll(true);
  EXPECT_EQ(f.services.Errors(), std::vector<std::string>{"'' is not a valid integer value"});
  EXPECT_TRUE(f.Wire().empty());
  // The address was copied before the failing cell.
  EXPECT_EQ(form.param1.Cell(1, 2), "100");
}

// Each such field is three bytes: a sign bit, three bits holding the exponent plus 9, and 20 bits
// of magnitude. For -1 with exponent -2 the first digit is 8 + 7 = F and the rest 00001. Offset 17
// puts the field at character 34.
TEST_F(ProbeRecord, SmallestMantissaRoundTrips) {
  SetDeviceField(f, 12, {-1, -2});  // FIELD A1 at offset 17
  ReadAll();
  EXPECT_EQ(form.cal_con.Cell(1, 1), "-1");
  EXPECT_EQ(form.cal_con.Cell(2, 1), "-2");
  SendAll(true);
  EXPECT_EQ(SentPayload(f).substr(34, 6), "F00001");
}

TEST_F(ProbeRecord, SignOverZeroShowsZero) {
  // 0xB is the sign bit plus 3, so the exponent is 3 - 9 = -6. The magnitude is 0, and the
  // mantissa must show as "0" without a minus, while the exponent is still shown.
  f.device->probe.record.bytes[17] = 0xB0;
  f.device->probe.record.bytes[18] = 0;
  f.device->probe.record.bytes[19] = 0;
  ReadAll();
  EXPECT_EQ(form.cal_con.Cell(1, 1), "0");
  EXPECT_EQ(form.cal_con.Cell(2, 1), "-6");
}

struct BadReply {
  const char* name;
  std::function<void(FormFixture&)> arrange;
};

TEST_F(ProbeRecord, BadOrShortReplyChangesNothing) {
  const BadReply cases[] = {
      {"lower-case letter",
       [](FormFixture& g) {
         g.device->handlers["RE"] = [](sim::SimDevice& d, const sim::SimFrame& fr,
                                       sim::SimResponder& out) {
           std::string text = probe::ProbeImageText(d.probe.record);
           // The length stays at 250; a single lower-case digit in the middle must be enough to
           // refuse the whole record.
           text[101] = 'a';
           d.Reply(out, fr, text);
         };
       }},
      // The earlier good reply is still in the buffer behind the short one.
      {"one byte short", [](FormFixture& g) { g.device->faults.short_by = 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FormFixture g;
    g.form->read_all.Click();
    // Changes three places after the good read: the first field from 3 to 9, the address from 100
    // to 42, and the CLB[0] mask from 0x81 to 0. If a refused reply were decoded even in part, one
    // of the checks below would see it.
    SetDeviceField(g, 0, {9, 0});
    SetDeviceField(g, probe::kModbusAddressField, {42, 0});
    g.device->probe.record.bytes[44] = 0;
    c.arrange(g);
    g.services.Clear();
    g.form->read_all.Click();
    EXPECT_EQ(g.services.Messages(), std::vector<std::string>{"Memory error - try later"});
    EXPECT_EQ(g.form->param1.Cell(1, 1), "3");
    EXPECT_EQ(g.form->Modbus_adr.Text(), "100");
    EXPECT_EQ(g.form->CLB[0]->Mask(), 0x81);
  }
}

// One of `message` and `error` is set in each case: a range failure opens a message box, a
// conversion failure the standard error box.
struct BadCell {
  const char* name;
  std::function<void(app::TForm1&)> arrange;
  const char* message;  // nullptr when the conversion error is expected
  const char* error;
};

TEST_F(ProbeRecord, ValueOutOfItsFieldIsRejectedWithItsRange) {
  const BadCell cases[] = {
      {"u8 above 255", [](app::TForm1& w) { w.param1.SetCell(1, 4, "256"); },
       "AVG_CAL 256 is out of range 0 to 255", nullptr},
      {"Modbus address", [](app::TForm1& w) { w.Modbus_adr.SetText("300"); },
       "HVPOL 300 is out of range 0 to 255", nullptr},
      {"negative u8", [](app::TForm1& w) { w.channels.SetCell(2, 9, "-1"); },
       "DIV C -1 is out of range 0 to 255", nullptr},
      {"u16", [](app::TForm1& w) { w.channels.SetCell(3, 8, "65536"); },
       "DT 8 65536 is out of range 0 to 65535", nullptr},
      {"mantissa", [](app::TForm1& w) { w.cal_con.SetCell(3, 5, "-1048576"); },
       "LAB R -1048576 is out of range -1048575 to 1048575", nullptr},
      {"exponent above", [](app::TForm1& w) { w.temperature_coef.SetCell(2, 1, "-1"); },
       "TEMP A exponent -1 is out of range -9 to -2", nullptr},
      {"exponent below", [](app::TForm1& w) { w.cal_con.SetCell(4, 1, "-10"); },
       "LAB A1 exponent -10 is out of range -9 to -2", nullptr},
      // The first bad cell in record order is the one reported.
      {"range before conversion",
       [](app::TForm1& w) {
         // Both cells are bad. Offset 12 is encoded before offset 17, so the range message is
         // shown and "abc" is never reached.
         w.parameters.SetCell(1, 5, "70000");  // offset 12
         w.cal_con.SetCell(1, 1, "abc");       // offset 17
       },
       "FIELD E2_MIN 70000 is out of range 0 to 65535", nullptr},
      {"conversion before range",
       [](app::TForm1& w) {
         w.cal_con.SetCell(1, 1, "abc");       // offset 17
         // Offset 17 now comes before 99, so the conversion error wins. What decides is the place
         // in the record, not the kind of failure or the grid the cell is in.
         w.parameters.SetCell(2, 1, "70000");  // offset 99
       },
       nullptr, "'abc' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FormFixture g;
    // A good read fills every cell first, so the ones changed by `arrange` are the only bad ones.
    g.form->read_all.Click();
    c.arrange(*g.form);
    g.ClearWire();
    g.services.Clear();
    // With a yes queued, an empty wire cannot be put down to a refused question.
    g.services.answers.push_back(true);
    g.form->Button5.Click();
    EXPECT_TRUE(g.Wire().empty());
    if (c.message) {
      EXPECT_EQ(g.services.Messages(), std::vector<std::string>{c.message});
      EXPECT_TRUE(g.services.Errors().empty());
    } else {
      EXPECT_EQ(g.services.Errors(), std::vector<std::string>{c.error});
      EXPECT_TRUE(g.services.Messages().empty());
    }
  }
}

}  // namespace
