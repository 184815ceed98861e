// The one-wire sensor search behind the current device.
#include <gtest/gtest.h>

#include "support/form_fixture.h"

namespace {

using testing_support::FormFixture;
using testing_support::FrameBytes;
using Items = std::vector<std::string>;

// The first two characters choose the list: 28 goes to temperature, 55 to pressure, and 10 to
// neither. The six characters after them are what the channel lists show, for example A1B2C3 from
// the first code.
constexpr const char* kTemperature1 = "28A1B2C3D4E5F601";
constexpr const char* kTemperature2 = "28000777D4E5F602";
constexpr const char* kPressure = "55C0FFEE00000003";
constexpr const char* kOther = "10123456789ABC04";

struct OneWire : ::testing::Test {
  // Sets what the simulated probe will report and then clicks the search, which has finished when
  // Click returns: the tests check its results without waiting.
  void Search(std::vector<std::string> sensors) {
    f.device->probe.sensors = std::move(sensors);
    f.form->search1wire1.Click();
  }
  // The form keeps both kinds of list in one array: entries 0 to 7 are for temperature, 8 to 15
  // for pressure.
  const Items& Temperature(int k) const { return f.form->dl_1wch[k]->Items; }
  const Items& Pressure(int k) const { return f.form->dl_1wch[8 + k]->Items; }
  FormFixture f;
};

TEST_F(OneWire, NoSensorLeavesEveryListEmpty) {
  Search({});
  // With no sensor the traffic is one "1W" carrying sixteen F characters and a single "1S", whose
  // erased reply ends the search.
  std::vector<std::uint8_t> expected = FrameBytes(254, "1W", std::string(16, 'F'));
  const auto next = FrameBytes(254, "1S");
  expected.insert(expected.end(), next.begin(), next.end());
  EXPECT_EQ(f.Wire(), expected);
  EXPECT_EQ(f.form->Status.Panels[0], "Send Bytes:26");
  EXPECT_EQ(f.form->Status.Panels[1], "Read Bytes:16");
  EXPECT_TRUE(f.form->onewire.Items.empty());
  EXPECT_EQ(f.form->onewire.Text(), "empty");
  for (auto& c : f.form->dl_1wch) {
    EXPECT_TRUE(c->Items.empty());
    EXPECT_EQ(c->Text(), "FFFFFF");
  }
  EXPECT_TRUE(f.services.events.empty());
}

TEST_F(OneWire, SensorsGoToTheListsOfTheirFamily) {
  Search({kTemperature1, kPressure, kOther, kTemperature2, kTemperature1});
  EXPECT_EQ(f.form->onewire.Items,
            (Items{kTemperature1, kPressure, kOther, kTemperature2, kTemperature1}));
  EXPECT_EQ(f.form->onewire.Text(), kTemperature1);
  for (int k = 0; k < 8; ++k) {
    // A code found twice is listed twice, and the lists keep the order of the search. The code of
    // family 10 appears in the full list alone.
    EXPECT_EQ(Temperature(k), (Items{"A1B2C3", "000777", "A1B2C3"}));
    EXPECT_EQ(Pressure(k), (Items{"C0FFEE"}));
    EXPECT_EQ(f.form->dl_1wch[k]->Text(), "FFFFFF");
  }
  EXPECT_EQ(f.bus.frames().size(), 7u);  // 1W, five codes, the end
}

TEST_F(OneWire, CodeStartingWithZeroEndsTheSearch) {
  // The pressure sensor after the zero code must not be listed, although the simulated probe would
  // go on to report it.
  Search({kTemperature1, "0000000000000000", kPressure});
  EXPECT_EQ(f.form->onewire.Items, (Items{kTemperature1}));
  EXPECT_TRUE(Pressure(0).empty());
}

TEST_F(OneWire, ShortReplyEndsTheSearchQuietly) {
  // One byte less leaves 15 of the 16 characters, which is not taken as a code and raises no
  // message.
  f.device->faults.short_by = 1;
  Search({kTemperature1});
  EXPECT_TRUE(f.form->onewire.Items.empty());
  EXPECT_EQ(f.form->Status.Panels[1], "Read Bytes:15");
  EXPECT_TRUE(f.services.events.empty());
}

TEST_F(OneWire, LaterSearchKeepsTheTextAndListsOnlyTheNewSensors) {
  Search({kTemperature1});
  // Stands for a channel value already chosen; a later search replaces the items but must leave
  // this text.
  f.form->dl_1wch[3]->SetText("ABCDEF");
  Search({kPressure});
  EXPECT_EQ(f.form->onewire.Text(), kTemperature1);
  EXPECT_EQ(f.form->onewire.Items, (Items{kPressure}));
  EXPECT_TRUE(Temperature(0).empty());
  EXPECT_EQ(Pressure(7), (Items{"C0FFEE"}));
  EXPECT_EQ(f.form->dl_1wch[3]->Text(), "ABCDEF");
}

constexpr const char* kSearchLimit = "Sensor search stopped at its limit of 64 codes";

TEST_F(OneWire, StopsAfterSixtyFourCodesAndSaysSo) {
  std::vector<std::string> sensors;
  // The codes alternate, so the first 64 of the 70 hold 32 of each family.
  for (int i = 0; i < 70; ++i) sensors.push_back(i % 2 == 0 ? kTemperature1 : kPressure);
  Search(sensors);
  // A code reported twice is listed twice, up to the limit.
  EXPECT_EQ(f.form->onewire.Items.size(), 64u);
  EXPECT_EQ(Temperature(0).size(), 32u);
  EXPECT_EQ(Pressure(7).size(), 32u);
  EXPECT_EQ(f.services.Messages(), std::vector<std::string>{kSearchLimit});
  EXPECT_EQ(f.bus.frames().size(), 65u);  // 1W and 64 requests "1S"
}

// An adapter that sends every byte it is given straight back: each "1S"
// would read the first 16 bytes of its own frame as a code.
struct EchoingAdapter final : port::LineEndpoint {
  void OnHostBytes(std::span<const std::uint8_t> bytes, std::int64_t arrival_us,
                   port::MemoryLine& line) override {
    line.SendToHost(bytes, arrival_us);
  }
};

// The echo of a request is no answer: the search ends at once and says so.
TEST(OneWireEcho, AnEchoingLineIsNoAnswer) {
  FormFixture f(false);
  EchoingAdapter echo;
  f.port->SetDevice(&echo);
  f.form->search1wire1.Click();
  EXPECT_TRUE(f.form->onewire.Items.empty());
  ASSERT_EQ(f.services.Messages().size(), 1u);
  EXPECT_TRUE(f.services.Messages()[0].starts_with("No answer from address 254"))
      << f.services.Messages()[0];
}

}  // namespace
