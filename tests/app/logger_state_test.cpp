// "data logger state ": the "DI" reply into the labels and the series list.
#include <gtest/gtest.h>

#include "support/form_fixture.h"

namespace {

using testing_support::FormFixture;
using testing_support::FrameBytes;

// Every slot free, then slots first..last with `tag`, and `fill` in `last`.
std::array<std::uint8_t, 96> Table(
    std::initializer_list<std::tuple<int, int, std::uint8_t, std::uint16_t>> runs) {
  // 32 slots of three bytes: a tag, then the fill, high byte first. A tag of 0xFF means the slot
  // is free. Only the last slot of a run carries a fill; the earlier ones keep 0.
  std::array<std::uint8_t, 96> table{};
  for (int s = 0; s < 32; ++s) table[3 * s] = 0xFF;
  for (const auto& [first, last, tag, fill] : runs) {
    for (int s = first; s <= last; ++s) table[3 * s] = tag;
    table[3 * last + 1] = static_cast<std::uint8_t>(fill >> 8);
    table[3 * last + 2] = static_cast<std::uint8_t>(fill & 0xFF);
  }
  return table;
}

struct Fixture : FormFixture {
  Fixture() {
    device->logger.running = 0x80;
    device->logger.measurement_number = 123456;
    device->logger.second_counter = 42;
    // Slot 2 stays free between the runs. A full sector counts 256 blocks and the last one its
    // fill / 256: slots 0 and 1 give 256 + 16 = 272, slots 3 to 31 give 28 * 256 + 8 = 7176. The
    // percentages are of 31 sectors, 7936 blocks, so 3.43 and 90.42.
    device->logger.sector_table = Table({{0, 1, 7, 4096}, {3, 31, 6, 2048}});
  }
};

TEST(LoggerState, RunningFlagNumberAndSeriesNewestFirst) {
  Fixture f;
  auto& form = *f.form;
  form.read_info.Click();
  EXPECT_EQ(f.Wire(), FrameBytes(254, "DI"));
  EXPECT_EQ(form.Status.Panels[1], "Read Bytes:212");
  EXPECT_EQ(form.Label47.Caption, "data logger running");
  EXPECT_EQ(form.Label40.Caption, "123456");
  EXPECT_EQ(form.Label46.Caption, "42");
  EXPECT_EQ(form.memory.Items, (std::vector<std::string>{"0_3.43% ", "1_90.42% "}));
  EXPECT_EQ(form.memory.ItemIndex, 0);
  EXPECT_EQ(form.memory.Text(), "0_3.43% ");
  ASSERT_EQ(form.RecordedSeries().size(), 2u);
  EXPECT_EQ(form.RecordedSeries()[0].FirstSector, 0);
  EXPECT_EQ(form.RecordedSeries()[0].BlockCount, 272u);
  EXPECT_EQ(form.RecordedSeries()[1].FirstSector, 3);
  EXPECT_EQ(form.RecordedSeries()[1].BlockCount, 7176u);
  EXPECT_TRUE(f.services.events.empty());

  // 0x80 was shown as running above and 0 is shown as stopped.
  f.device->logger.running = 0;
  form.read_info.Click();
  EXPECT_EQ(form.Label47.Caption, "data logger stop");
}

TEST(LoggerState, EachReplyReplacesTheList) {
  Fixture f;
  auto& form = *f.form;
  form.read_info.Click();
  // All free: the list empties and nothing is chosen.
  f.device->logger.sector_table.reset();
  form.read_info.Click();
  EXPECT_TRUE(form.memory.Items.empty());
  EXPECT_EQ(form.memory.ItemIndex, -1);
  EXPECT_EQ(form.memory.Text(), "empty");
  EXPECT_TRUE(form.RecordedSeries().empty());

  // No free slot: the oldest series is listed too.
  f.device->logger.sector_table = Table({{0, 15, 1, 20}, {16, 31, 2, 10}});
  // The newest series, tag 2 from slot 16, comes first, so entry 1 is the one starting at slot 0.
  // Both have 15 full sectors, and a fill of 20 or 10 is less than one block: 3840 / 7936 is 48.39
  // %.
  form.read_info.Click();
  EXPECT_EQ(form.memory.Items, (std::vector<std::string>{"0_48.39% ", "1_48.39% "}));
  EXPECT_EQ(form.RecordedSeries()[1].FirstSector, 0);
}

// A reply that comes short or fails the digit rule changes nothing; the
// stale bytes of the receive buffer would have decoded to the old state.
TEST(LoggerState, ShortOrBadReplyIsAMemoryErrorAndChangesNothing) {
  for (const bool short_reply : {true, false}) {
    SCOPED_TRACE(short_reply ? "short" : "bad digit");
    Fixture f;
    auto& form = *f.form;
    form.read_info.Click();
    // The second item is chosen so that the last check can tell: even a refused reply puts the
    // choice back to item 0, while the items stay.
    form.memory.Pick(1);
    f.device->logger.running = 0;
    f.device->logger.measurement_number = 7;
    f.device->logger.sector_table.reset();
    if (short_reply) {
      // 212 - 112 leaves 100 characters. The other case has the full length and fails on its last
      // character alone.
      f.device->faults.short_by = 112;
    } else {
      f.device->handlers["DI"] = [](sim::SimDevice& d, const sim::SimFrame& frame,
                                    sim::SimResponder& out) {
        d.Reply(out, frame, std::string(211, '0') + "f");
      };
    }
    form.read_info.Click();
    EXPECT_EQ(f.services.Messages(), std::vector<std::string>{"Memory error - try later"});
    EXPECT_EQ(form.Label47.Caption, "data logger running");
    EXPECT_EQ(form.Label40.Caption, "123456");
    EXPECT_EQ(form.memory.Items.size(), 2u);
    EXPECT_EQ(form.RecordedSeries().size(), 2u);
    EXPECT_EQ(form.memory.ItemIndex, 0);  // item 0 of the list it had
  }
}

// A reply of zero bytes is reported differently from a short one: the message names the address
// and the device instead of a memory error, and the window keeps its start-up texts.
TEST(LoggerState, NoAnswerIsToldAsSuch) {
  FormFixture f;
  f.device->faults.silent = true;
  f.form->read_info.Click();
  EXPECT_EQ(f.form->Status.Panels[1], "Read Bytes:0");
  EXPECT_EQ(f.services.Messages(),
            std::vector<std::string>{"No answer from address 254 on /dev/test-line"});
  EXPECT_EQ(f.form->memory.Text(), "empty");
  EXPECT_EQ(f.form->Label47.Caption, "data logger state");
}

TEST(LoggerState, MemoryChangeDoesNothing) {
  Fixture f;
  auto& form = *f.form;
  form.read_info.Click();
  f.ClearWire();
  // Choosing an item changes the text shown but sends no frame and leaves the decoded series
  // alone; only a new reply replaces them.
  form.memory.Pick(1);
  EXPECT_EQ(form.memory.Text(), "1_90.42% ");
  EXPECT_TRUE(f.Wire().empty());
  EXPECT_EQ(form.RecordedSeries().size(), 2u);
}

}  // namespace
