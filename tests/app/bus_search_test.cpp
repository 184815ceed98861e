// The device search, the choice of a device, and the deferred reply read
// that both share with the service readouts.
#include <gtest/gtest.h>

#include "probe/probe_image.h"
#include "support/form_fixture.h"

namespace {

using testing_support::FormFixture;
using testing_support::FrameBytes;

// The letters and addresses of the frames the bus received after `from`.
std::vector<std::pair<std::string, int>> FramesFrom(const FormFixture& f, std::size_t from) {
  // Pass the frame count noted before an action as `from` to get just the frames which that action
  // caused.
  std::vector<std::pair<std::string, int>> out;
  for (std::size_t i = from; i < f.bus.frames().size(); ++i)
    out.emplace_back(f.bus.frames()[i].letters, f.bus.frames()[i].address);
  return out;
}

using Frames = std::vector<std::pair<std::string, int>>;

// Writes the address straight into the stored record, without a command on the bus. The tests give
// the devices different values, so Modbus_adr shows whose record was read.
void SetModbusAddress(sim::SimDevice& device, int address) {
  device.probe.record.bytes[probe::kModbusAddressField] = static_cast<std::uint8_t>(address);
}

struct Search : ::testing::Test {
  // A device at 1 ("T1000001") and one at 254 ("H000000F"), in that order.
  Search() : f(true, 1, "T1000001") {
    SetModbusAddress(*f.device, 11);
    SetModbusAddress(f.bus.AddDevice(254, "H000000F"), 77);
  }
  // The click only sends the broadcast and arms Timer3; the replies are read when the 300 ms are
  // over, so nothing is listed without the wait.
  void RunSearch() {
    form.search.Click();
    f.Wait(300);
  }
  FormFixture f;
  // Refers into `f` and therefore has to be declared after it.
  app::TForm1& form = *f.form;
};

TEST_F(Search, ListsEveryDeviceAndReadsTheLast) {
  RunSearch();
  EXPECT_EQ(form.ComboBox1.Items, (std::vector<std::string>{"T1000001", "H000000F"}));
  EXPECT_EQ(form.ComboBox1.Text(), "H000000F");
  // The chosen entry ends in 0F, which would be 15, yet the address expected is 254: an "H" entry
  // does not take its address from its last two characters as a "T" entry does.
  EXPECT_EQ(form.TDR_adr.Text(), "254");
  EXPECT_EQ(form.Link().Address(), 254);
  // One broadcast to address 0, then the three records of the last entry alone; the device at 1 is
  // listed but not read.
  EXPECT_EQ(FramesFrom(f, 0), (Frames{{"B", 0}, {"RE", 254}, {"DR", 254}, {"DI", 254}}));
  // The probe page shows the record of the device at 254.
  EXPECT_EQ(form.Modbus_adr.Text(), "77");
  // 16 of 256 characters: the reply counts as short.
  EXPECT_EQ(form.Label20.Caption, "-------");
  EXPECT_FALSE(form.Timer3.Enabled());
  EXPECT_FALSE(form.DeferredReply().SearchPending);
}

TEST_F(Search, SearchFrameIsBroadcastAndArmsTheTimer) {
  form.search.Click();
  EXPECT_EQ(f.Wire(), FrameBytes(0, "B"));
  EXPECT_EQ(form.Status.Panels[0], "Send Bytes:25");
  EXPECT_TRUE(form.Timer3.Enabled());
  EXPECT_EQ(form.Timer3.Interval(), 300u);
  EXPECT_EQ(form.DeferredReply().ExpectedLength, 256u);
  EXPECT_TRUE(form.DeferredReply().SearchPending);
  // One millisecond before the interval ends the list must still be empty, so the reply is taken
  // by the timer and not on arrival.
  f.Wait(299);
  EXPECT_TRUE(form.ComboBox1.Items.empty());
  f.Wait(1);
  EXPECT_EQ(form.ComboBox1.Items.size(), 2u);
  EXPECT_EQ(form.Status.Panels[1].rfind("Read Bytes:", 0), 0u);
}

TEST_F(Search, PickingAnEntryReadsThatDevice) {
  RunSearch();
  const auto before = f.bus.frames().size();
  form.ComboBox1.Pick(0);
  EXPECT_EQ(form.TDR_adr.Text(), "1");
  EXPECT_EQ(form.Link().Address(), 1);
  EXPECT_EQ(FramesFrom(f, before), (Frames{{"RE", 1}, {"DR", 1}, {"DI", 1}}));
  EXPECT_EQ(form.Modbus_adr.Text(), "11");
  // The same address again: no change event, the records are read again.
  form.ComboBox1.Pick(0);
  // Skips the three frames of the first pick, so these are the ones sent by the second.
  EXPECT_EQ(FramesFrom(f, before + 3), (Frames{{"RE", 1}, {"DR", 1}, {"DI", 1}}));
}

TEST_F(Search, AddressOnlyEntrySetsTheAddressAndReadsNothing) {
  f.bus.AddDevice(17, "A0000011");
  RunSearch();
  // A search reads the last entry's records even for the "A" kind.
  EXPECT_EQ(form.Link().Address(), 17);
  // Counting from frame 1 leaves out the broadcast.
  EXPECT_EQ(FramesFrom(f, 1).size(), 3u);
  // Moves the link to address 1 first, so that picking the "A" entry has an address to change; its
  // own traffic is then cleared from the wire.
  form.ComboBox1.Pick(0);
  f.ClearWire();
  form.ComboBox1.Pick(2);
  EXPECT_EQ(form.TDR_adr.Text(), "17");
  EXPECT_EQ(form.Link().Address(), 17);
  EXPECT_TRUE(f.Wire().empty());
}

TEST_F(Search, TypedTextShorterThanAnEntryIsRefused) {
  form.ComboBox1.SetText("T10000");
  // This key brings the text to seven characters, one short of an entry, so it is refused. The
  // next one completes T1000001, whose last two digits give address 1, and the records are read at
  // once.
  form.ComboBox1.TypeKey('0');
  EXPECT_EQ(f.services.Messages(), std::vector<std::string>{"Error address"});
  form.ComboBox1.TypeKey('1');
  EXPECT_EQ(form.TDR_adr.Text(), "1");
  EXPECT_EQ(FramesFrom(f, 0), (Frames{{"RE", 1}, {"DR", 1}, {"DI", 1}}));
}

TEST_F(Search, ChosenDeviceFillsProbeLoggerAndSeriesWithTheNewestChosen) {
  // Three bytes for each of 32 sectors. 0xFF in the first byte marks a sector without a series, so
  // after the lines below sectors 0 and 1 are the ones that count.
  std::array<std::uint8_t, 96> table{};
  for (int s = 0; s < 32; ++s) table[3 * s] = 0xFF;
  table[0] = 4;  // sector 0: series 4, then sector 1: series 5
  table[3] = 5;
  table[5] = 0x10;
  f.device->logger.sector_table = table;
  RunSearch();
  // The search read the device at 254, which holds no series; the table was given to the device at
  // 1 and shows up once that entry is picked.
  EXPECT_TRUE(form.memory.Items.empty());
  form.ComboBox1.Pick(0);
  EXPECT_EQ(form.Modbus_adr.Text(), "11");
  EXPECT_FALSE(form.DLparameters.Cell(1, 1).empty());
  ASSERT_EQ(form.memory.Items.size(), 2u);
  EXPECT_EQ(form.memory.ItemIndex, 0);
  EXPECT_EQ(form.memory.Text(), form.memory.Items[0]);
  EXPECT_TRUE(f.services.events.empty());
}

TEST_F(Search, RecordThatFailsStillLetsTheOthersBeRead) {
  // Replaces the "RE" answer with four characters, too few for a record. The probe grid must stay
  // empty while "DR" and "DI" are still sent and fill the logger grid.
  f.device->handlers["RE"] = [](sim::SimDevice& d, const sim::SimFrame& frame,
                                sim::SimResponder& out) { d.Reply(out, frame, "0123"); };
  form.ComboBox1.Items = {"T1000001"};
  form.ComboBox1.Pick(0);
  EXPECT_EQ(f.services.Messages(), std::vector<std::string>{"Memory error - try later"});
  EXPECT_EQ(FramesFrom(f, 0), (Frames{{"RE", 1}, {"DR", 1}, {"DI", 1}}));
  EXPECT_TRUE(form.param1.Cell(1, 1).empty());
  EXPECT_FALSE(form.DLparameters.Cell(1, 1).empty());
}

TEST(SearchReply, TwentyCharactersGiveTwoEntries) {
  // Twenty characters are two groups of eight with four left over, which are dropped. The last
  // full entry ends in A1, hexadecimal for 161, the address the device answers at.
  FormFixture f(true, 161, "T1000001X00000A11234");
  f.form->search.Click();
  f.Wait(300);
  EXPECT_EQ(f.form->ComboBox1.Items, (std::vector<std::string>{"T1000001", "X00000A1"}));
  EXPECT_EQ(f.form->TDR_adr.Text(), "161");
  EXPECT_EQ(f.form->Label20.Caption, "-------");
}

TEST(SearchReply, BadAddressKeepsTheListAndReadsNothing) {
  FormFixture f(true, 254, "T12345FE");
  // G is not a hexadecimal digit, so G1 gives no address. This device answers last, which makes
  // its entry the one the search tries to use.
  f.bus.AddDevice(3, "X00000G1");
  f.form->search.Click();
  f.Wait(300);
  EXPECT_EQ(f.services.Messages(), std::vector<std::string>{"Error address"});
  EXPECT_EQ(f.form->ComboBox1.Items, (std::vector<std::string>{"T12345FE", "X00000G1"}));
  EXPECT_EQ(f.form->ComboBox1.Text(), "X00000G1");
  EXPECT_EQ(f.form->TDR_adr.Text(), "254");
  EXPECT_EQ(f.bus.frames().size(), 1u);
  EXPECT_TRUE(f.form->param1.Cell(1, 1).empty());
  EXPECT_FALSE(f.form->DeferredReply().SearchPending);
  // The next deferred reply is not taken for a search reply.
  f.form->counter1.Click();
  f.Wait(200);
  EXPECT_EQ(f.form->Label20.Caption, "00417");
  EXPECT_EQ(f.form->ComboBox1.Items.size(), 2u);
  EXPECT_EQ(f.services.Messages().size(), 1u);
}

TEST(SearchReply, NoAnswerEmptiesTheList) {
  FormFixture f(true, 254, "T12345FE");
  f.form->search.Click();
  f.Wait(300);
  ASSERT_EQ(f.form->ComboBox1.Items.size(), 1u);
  // The device stays on the bus but no longer answers, so the second search must clear the entry
  // left by the first and keep the address.
  f.device->faults.silent = true;
  const auto before = f.bus.frames().size();
  f.form->search.Click();
  f.Wait(300);
  EXPECT_TRUE(f.form->ComboBox1.Items.empty());
  EXPECT_EQ(f.form->ComboBox1.Text(), "empty");
  EXPECT_EQ(f.form->Status.Panels[1], "Read Bytes:0");
  EXPECT_EQ(f.form->TDR_adr.Text(), "254");
  EXPECT_EQ(f.bus.frames().size(), before + 1);
  EXPECT_TRUE(f.services.events.empty());
}

TEST(SearchReply, GarbageNulAndOverlongAnswersAreTakenInGroupsOfEight) {
  std::string garbage;
  // As 37 is odd, the first 256 characters run through all byte values once, NUL among them. The
  // replacement below covers characters 248 to 255, the last group of eight within the 256 that
  // are read; the other 44 of the 300 must be ignored.
  for (int i = 0; i < 300; ++i) garbage.push_back(static_cast<char>((i * 37 + 5) % 256));
  garbage.replace(248, 8, std::string("X00000\0\0", 8));
  const std::string first = garbage.substr(0, 8);
  // Makes sure that the first entry has no NUL in it, since an entry's text ends there, as X00000
  // shows for the last one.
  ASSERT_EQ(first.find('\0'), std::string::npos);
  FormFixture f(true, 254, garbage);
  f.form->search.Click();
  f.Wait(300);
  // 256 characters in groups of eight give 32 entries.
  ASSERT_EQ(f.form->ComboBox1.Items.size(), 32u);
  EXPECT_EQ(f.form->ComboBox1.Items[0], first);
  EXPECT_EQ(f.form->ComboBox1.Text(), "X00000");
  EXPECT_EQ(f.services.Messages(), std::vector<std::string>{"Error address"});
  // All 256 came: the text up to its first NUL.
  EXPECT_EQ(f.form->Label20.Caption, garbage.substr(0, garbage.find('\0')));
  EXPECT_EQ(f.form->Status.Panels[1], "Read Bytes:256");
}

// The second request overwrites the expected length and the interval but leaves SearchPending set.
// The five bytes then read are the start of T12345FE and not the counter's 00417.
TEST(DeferredReply, SearchFollowedByAnotherRequestTakesItsReplyAsTheSearchReply) {
  FormFixture f(true, 254, "T12345FE");
  f.form->search.Click();
  f.form->counter1.Click();
  EXPECT_TRUE(f.form->DeferredReply().SearchPending);
  EXPECT_EQ(f.form->DeferredReply().ExpectedLength, 5u);
  EXPECT_EQ(f.form->Timer3.Interval(), 200u);
  f.Wait(200);
  // One timer event, for the newer request: 5 bytes, fewer than one entry.
  EXPECT_FALSE(f.form->Timer3.Enabled());
  EXPECT_EQ(f.form->Label20.Caption, "T1234");
  EXPECT_TRUE(f.form->ComboBox1.Items.empty());
  EXPECT_EQ(f.form->ComboBox1.Text(), "empty");
  EXPECT_FALSE(f.form->DeferredReply().SearchPending);
  f.Wait(1000);
  EXPECT_EQ(f.bus.frames().size(), 2u);  // no records read
}

TEST(Readouts, ShortTextsReachLabel20) {
  // Each case names the probe text and the menu item by pointer to member, so one loop covers all
  // three readouts. A reply shorter than expected shows dashes; a longer one is cut to the
  // expected length, as FF03X to FF03.
  struct Case {
    const char* name;
    std::string sim::SimProbe::*text;
    const char* reply;
    app::TMenuItem app::TForm1::*item;
    const char* letters;
    unsigned delay;
    const char* caption;
  };
  const Case cases[] = {
      {"version", &sim::SimProbe::version, "T1.10", &app::TForm1::version1, "W", 10, "T1.10"},
      {"short version", &sim::SimProbe::version, "T1.1", &app::TForm1::version1, "W", 10,
       "-------"},
      {"counter", &sim::SimProbe::counter, "00417", &app::TForm1::counter1, "RF", 200, "00417"},
      {"channel cfg cut to 4", &sim::SimProbe::channel_cfg, "FF03X", &app::TForm1::ChannelCFG1,
       "RH", 200, "FF03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FormFixture f;
    f.device->probe.*c.text = c.reply;
    (f.form.get()->*c.item).Click();
    EXPECT_EQ(f.Wire(), FrameBytes(254, c.letters));
    EXPECT_EQ(f.form->Timer3.Interval(), c.delay);
    // The write, then one more receive purge.
    const auto& events = f.port->Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2].kind, port::PortEvent::Kind::write);
    EXPECT_EQ(events[3].kind, port::PortEvent::Kind::purge_receive);
    f.Wait(c.delay);
    EXPECT_EQ(f.form->Label20.Caption, c.caption);
    EXPECT_FALSE(f.form->Timer3.Enabled());
  }
}

}  // namespace
