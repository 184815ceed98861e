// Reading and setting the logger's clock on the in-memory line.
#include "logger/clock_exchange.h"

#include <gtest/gtest.h>

#include "support/link_fixture.h"

namespace {

using testing_support::LinkFixture;

TEST(ClockExchange, TheReadGivesTheLoggersCount) {
  LinkFixture f;
  const logger::TClockRead read = logger::ReadClock(f.link);
  EXPECT_EQ(read.Status, devlink::Outcome::ok);
  EXPECT_EQ(read.Value, 331300800u);  // the simulated clock at time 0
  f.device.faults.short_by = 1;
  EXPECT_EQ(logger::ReadClock(f.link).Status, devlink::Outcome::short_reply);
}

TEST(ClockExchange, TheSetSendsThePcTimeWithoutTheSummerHour) {
  LinkFixture f;
  const logger::TClockSet set = logger::SetClock(f.link, {2010, 7, 1, 13, 0, 0});
  EXPECT_EQ(set.Count, 331300800u);
  EXPECT_EQ(set.Sent, 34u);
  EXPECT_EQ(f.Payloads("DP"), std::vector<std::string>{"13BF3FC0"});
}

TEST(ClockExchange, ATimeTheLoggerCannotHoldSendsNothing) {
  for (const port::LocalDateTime local :
       {port::LocalDateTime{1999, 12, 31, 23, 59, 59}, port::LocalDateTime{2136, 2, 7, 0, 0, 0}}) {
    LinkFixture f;
    const logger::TClockSet set = logger::SetClock(f.link, local);
    EXPECT_FALSE(set.Count);
    EXPECT_EQ(set.Sent, 0u);
    EXPECT_TRUE(f.port->Events().empty());
  }
}

}  // namespace
