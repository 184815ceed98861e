// "Read Date / Time" and "Set Date / Time" against the simulated logger.
#include <gtest/gtest.h>

#include "support/form_fixture.h"

namespace {

using testing_support::FormFixture;
using testing_support::FrameBytes;

// The device answers "DT" with exactly `reply`.
void AnswerClockWith(FormFixture& f, std::string reply) {
  // The lambda holds its own copy of the reply, because the handler runs after this function has
  // returned. A second call replaces the first answer.
  f.device->handlers["DT"] = [reply](sim::SimDevice& d, const sim::SimFrame& frame,
                                     sim::SimResponder& out) { d.Reply(out, frame, reply); };
}

TEST(ReadDateTime, ShowsTheLoggersClockWithTheSummerHour) {
  FormFixture f;
  auto& form = *f.form;
  // The eight hex digits count seconds from 2000-01-01 00:00:00: 13BF3FC0 is 331300800, or 3834
  // days and 12 hours. July lies in summer time, so the label shows 13 and not 12.
  AnswerClockWith(f, "13BF3FC0");  // 2010-07-01 12:00:00 standard time
  form.read_data_time.Click();
  EXPECT_EQ(f.Wire(), FrameBytes(254, "DT"));
  EXPECT_EQ(form.Status.Panels[0], "Send Bytes:26");
  EXPECT_EQ(form.Status.Panels[1], "Read Bytes:8");
  EXPECT_EQ(form.Label5.Caption, "2010-7-1  13:0:0");
  EXPECT_EQ(form.DeferredReply().ExpectedLength, 8u);
  EXPECT_TRUE(f.services.events.empty());

  // 01E28500 is 31622400 seconds, exactly the 366 days of 2000. January gets no summer hour, so
  // midnight stays midnight.
  AnswerClockWith(f, "01E28500");
  form.read_data_time.Click();
  EXPECT_EQ(form.Label5.Caption, "2001-1-1  0:0:0");
}

// 1 to 7 of the clock's 8 characters: no time is shown that did not come.
TEST(ReadDateTime, ShortReplyIsAMemoryErrorAndTheLabelsStay) {
  // Leaves 7, 4 and 1 characters of the reply.
  for (std::size_t short_by : {1u, 4u, 7u}) {
    SCOPED_TRACE(short_by);
    FormFixture f;
    auto& form = *f.form;
    f.clock.SetLocal({2010, 7, 1, 13, 0, 0});
    AnswerClockWith(f, "13BF3FC0");
    // A full read comes first, so that the time and drift labels hold values which the short read
    // could spoil.
    form.read_data_time.Click();
    // Filled by hand to make the reset to dashes visible; unlike the other two labels, this one
    // does not keep its text.
    form.Label20.Caption = "12345";
    f.device->faults.short_by = short_by;
    form.read_data_time.Click();
    EXPECT_EQ(form.Status.Panels[1], "Read Bytes:" + std::to_string(8 - short_by));
    EXPECT_EQ(f.services.Messages(), std::vector<std::string>{"Memory error - try later"});
    EXPECT_EQ(form.Label5.Caption, "2010-7-1  13:0:0");
    EXPECT_EQ(form.clock_drift.Caption, "logger on time with the PC");
    EXPECT_EQ(form.Label20.Caption, "-------");
  }
}

TEST(ReadDateTime, ShowsHowFarTheLoggersClockIsFromThePcs) {
  struct Case {
    const char* reply;
    const char* time;
    const char* drift;
  };
  // With the PC at 13:00:00, one second of difference still counts as on time. 13BF3F00 is C0 hex,
  // or 192 seconds, less than 13BF3FC0, which gives 3 min 12 s behind.
  const Case cases[] = {
      {"13BF3FC0", "2010-7-1  13:0:0", "logger on time with the PC"},
      {"13BF3FC1", "2010-7-1  13:0:1", "logger on time with the PC"},
      {"13BF3F00", "2010-7-1  12:56:48", "logger 3 min 12 s behind the PC"},
      {"13BF3FC5", "2010-7-1  13:0:5", "logger 5 s ahead of the PC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    FormFixture f;
    auto& form = *f.form;
    f.clock.SetLocal({2010, 7, 1, 13, 0, 0});
    AnswerClockWith(f, c.reply);
    form.read_data_time.Click();
    EXPECT_EQ(form.Label5.Caption, c.time);
    EXPECT_EQ(form.clock_drift.Caption, c.drift);
    // After a set, Label5 shows the PC's time: no drift beside it.
    form.set_data_time.Click();
    EXPECT_EQ(form.clock_drift.Caption, "");
    EXPECT_TRUE(f.services.events.empty());
  }
}

TEST(ReadDateTime, BadDigitLeavesTheLabel) {
  FormFixture f;
  auto& form = *f.form;
  form.Label5.Caption = "2010-7-1  13:0:0";
  // The lower-case "e" is the bad digit: the same count in capitals reads as 2001-1-1. All 8
  // characters arrive, so no memory error is shown either.
  AnswerClockWith(f, "01e28500");
  form.read_data_time.Click();
  EXPECT_EQ(form.Status.Panels[1], "Read Bytes:8");
  EXPECT_EQ(form.Label5.Caption, "2010-7-1  13:0:0");
  EXPECT_TRUE(f.services.events.empty());
}

TEST(SetDateTime, SendsThePcTimeWithoutTheSummerHour) {
  FormFixture f;
  auto& form = *f.form;
  f.clock.SetLocal({2010, 7, 1, 13, 0, 0});
  form.set_data_time.Click();
  EXPECT_EQ(f.Wire(), FrameBytes(254, "DP", "13BF3FC0"));
  EXPECT_EQ(form.Status.Panels[0], "Send Bytes:34");
  EXPECT_EQ(form.Label5.Caption, "2010-7-1  13:0:0");  // the PC's time, unshifted
  EXPECT_TRUE(f.services.events.empty());

  // The simulated clock now runs on from the count it was given.
  f.Wait(5000);
  // No fixed answer is installed here, so the simulated clock itself replies with 13BF3FC5, and
  // the read adds back the hour that the set took off.
  form.read_data_time.Click();
  EXPECT_EQ(form.Label5.Caption, "2010-7-1  13:0:5");
}

TEST(SetDateTime, DateOutsideTheCountSendsNothing) {
  // One second before the count begins, and the first refused day at its upper end. 32 bits would
  // last until 06:28:15 on 2136-02-07, but that day is refused from midnight on.
  for (const port::LocalDateTime local :
       {port::LocalDateTime{1999, 12, 31, 23, 59, 59}, port::LocalDateTime{2136, 2, 7, 0, 0, 0}}) {
    FormFixture f;
    auto& form = *f.form;
    f.clock.SetLocal(local);
    form.set_data_time.Click();
    EXPECT_TRUE(f.Wire().empty());
    EXPECT_EQ(form.Status.Panels[0], " Send Bytes: ");
    EXPECT_EQ(form.Label5.Caption, "2000-1-1  0:0:0");
    EXPECT_EQ(f.services.Messages(),
              std::vector<std::string>{
                  "The PC clock reads a date the logger cannot hold (2000-01-01 to 2136-02-06)"});
  }
}

}  // namespace
