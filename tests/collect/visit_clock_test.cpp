// The clock at a visit on the in-memory line: read after the series, set
// and read back beyond the allowed drift, nothing set when it gives no
// answer or the PC's own time has no count; and the texts it is given by.
#include "collect/visit_clock.h"

#include <gtest/gtest.h>

#include "logger/clock.h"
#include "sim/sim_flash.h"
#include "sync_fixture.h"

namespace {

using collect_test::SyncFixture;

// The simulated logger `drift_s` off the window's virtual local time.
void SetLoggerOff(SyncFixture& f, std::int64_t drift_s) {
  const std::uint32_t should = *logger::LocalTimeToDevice(f.clock.LocalNow());
  f.device.logger.SetClock(static_cast<std::uint32_t>(should + drift_s), f.clock.MonotonicUs());
}

TEST(VisitClock, IsSetAndReadBackOnlyBeyondTheAllowedDrift) {
  struct Case {
    const char* name;
    std::int64_t off_s;
    std::int64_t max_drift_s;
    bool set_tried;
  };
  const Case cases[] = {
      {"never set with 0", -300, 0, false},
      {"within the allowed drift", 20, 30, false},
      {"beyond it, behind", -300, 30, true},
      {"beyond it, ahead", 3600, 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyncFixture f;
    f.device.flash.Record(sim::FiveQuantitySeries(0, 50));
    SetLoggerOff(f, c.off_s);
    collect::SyncOptions options;
    options.clock_max_drift = c.max_drift_s;
    const collect::SeriesSync series = f.SyncOne(options);
    EXPECT_TRUE(series.Complete()) << series.ErrorMessage();
    ASSERT_TRUE(series.clock);
    EXPECT_NEAR(static_cast<double>(series.clock->drift.value_or(99999)),
                static_cast<double>(c.off_s), 1);
    EXPECT_EQ(series.clock->set.has_value(), c.set_tried);
    if (c.set_tried) {
      EXPECT_EQ(series.clock->set, true);
      EXPECT_NEAR(static_cast<double>(series.clock->drift_after.value_or(99999)), 0, 1);
    }
    // The sync log keeps the clock with the visit.
    const auto log = f.store->SyncLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].clock_drift, series.clock->drift);
    EXPECT_EQ(log[0].clock_set, series.clock->set);
    EXPECT_TRUE(log[0].utc_offset_s);
  }
}

TEST(VisitClock, NoAnswerAGarbledTimeOrAPcBefore2000SetsNothing) {
  struct Reply {
    const char* name;
    const char* text;  // none: silence
  };
  for (const Reply& reply : {Reply{"no answer", nullptr}, Reply{"a garbled time", "12G45678"}}) {
    SCOPED_TRACE(reply.name);
    SyncFixture f;
    f.device.flash.Record(sim::FiveQuantitySeries(0, 50));
    SetLoggerOff(f, -300);
    f.device.handlers["DT"] = [&reply](sim::SimDevice& d, const sim::SimFrame& frame,
                                       sim::SimResponder& out) {
      if (reply.text) d.Reply(out, frame, reply.text);
    };
    collect::SyncOptions options;
    options.clock_max_drift = 30;
    const collect::SeriesSync series = f.SyncOne(options);
    EXPECT_TRUE(series.Complete());
    ASSERT_TRUE(series.clock);
    EXPECT_FALSE(series.clock->drift);
    EXPECT_FALSE(series.clock->set);
    EXPECT_EQ(f.store->SyncLog().at(0).clock_drift, std::nullopt);
  }
  {
    SCOPED_TRACE("a clock that does not take the time");
    SyncFixture f;
    f.device.flash.Record(sim::FiveQuantitySeries(0, 50));
    SetLoggerOff(f, -300);
    f.device.handlers["DP"] = [](sim::SimDevice&, const sim::SimFrame&, sim::SimResponder&) {};
    collect::SyncOptions options;
    options.clock_max_drift = 30;
    const collect::SeriesSync series = f.SyncOne(options);
    EXPECT_TRUE(series.Complete());  // its records are kept
    ASSERT_TRUE(series.clock);
    EXPECT_EQ(series.clock->set, false);
    EXPECT_TRUE(series.clock->NotSet());
    EXPECT_EQ(f.store->SyncLog().at(0).clock_set, false);
  }
  {
    SCOPED_TRACE("a PC clock before 2000");
    SyncFixture f;
    f.device.flash.Record(sim::FiveQuantitySeries(0, 50));
    f.clock.SetLocal({1999, 12, 31, 23, 0, 0});
    collect::SyncOptions options;
    options.clock_max_drift = 30;
    const collect::SeriesSync series = f.SyncOne(options);
    ASSERT_TRUE(series.clock);
    EXPECT_TRUE(series.clock->pc_clock_outside);
    EXPECT_FALSE(series.clock->drift);
    EXPECT_FALSE(series.clock->set);
  }
}

TEST(VisitClock, ShouldShowTakesTheStationsOffsetElseThePcsStandardTime) {
  using namespace std::chrono;
  const system_clock::time_point utc{seconds(946684800 + 3600)};  // 2000-01-01T01:00:00Z
  EXPECT_EQ(collect::ShouldShow(utc, 3600, {}), 7200u);
  EXPECT_EQ(collect::ShouldShow(utc, -7200, {}), std::nullopt);  // before 2000 there
  // Without an offset, the PC's local time, the summer hour taken off.
  EXPECT_EQ(collect::ShouldShow(utc, std::nullopt, {2006, 7, 1, 13, 0, 0}),
            logger::LocalTimeToDevice({2006, 7, 1, 13, 0, 0}));
  EXPECT_EQ(collect::ShouldShow(utc, std::nullopt, {2137, 1, 1, 0, 0, 0}), std::nullopt);
}

}  // namespace
