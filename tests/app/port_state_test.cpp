// The port's state as the status bar shows it through open, failed open,
// close and line loss; a change of port that leaves nothing of the device
// before on screen; a search on a port that is not open says so.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/port_state.h"
#include "sim/sim_flash.h"
#include "support/form_fixture.h"

namespace {

using app::PortState;
using testing_support::FormFixture;
using testing_support::kTestDevice;

TEST(PortStatusText, NamesThePortWhereItPointsAndItsState) {
  struct Case {
    app::PortStatus status;
    const char* text;
  };
  for (const Case& c : {
           Case{{"com5", "/dev/ttyUSB0", PortState::open}, "com5 -> /dev/ttyUSB0: open"},
           Case{{"com3", "/dev/ttyS2", PortState::not_open}, "com3 -> /dev/ttyS2: not open"},
           Case{{"com3", "/dev/ttyS2", PortState::no_device}, "com3 -> /dev/ttyS2: no device"},
           Case{{"/dev/ttyACM0", "/dev/ttyACM0", PortState::line_lost}, "/dev/ttyACM0: line lost"},
           Case{{"com5", "", PortState::not_open}, "no port"},
       })
    EXPECT_EQ(app::PortStatusText(c.status), c.text);
  EXPECT_EQ(app::PortStateOf(false, false, port::OpenErrorFromErrno(ENOENT)), PortState::no_device);
  EXPECT_EQ(app::PortStateOf(false, false, port::OpenErrorFromErrno(EBUSY)), PortState::not_open);
  EXPECT_EQ(app::PortStateOf(true, true, std::nullopt), PortState::line_lost);
}

// A search and a state read put the device's records on screen.
void ShowDevice(FormFixture& f) {
  f.device->flash.Record(sim::FiveQuantitySeries(0, 20));
  f.form->search.Click();
  f.Wait(1000);
  f.form->read_info.Click();
  ASSERT_EQ(f.form->ComboBox1.Text(), "T12345FE");
  ASSERT_FALSE(f.form->memory.Items.empty());
  f.services.Clear();
}

void ExpectNothingOfTheDevice(const app::TForm1& form) {
  EXPECT_EQ(form.ComboBox1.Text(), "empty");
  EXPECT_TRUE(form.ComboBox1.Items.empty());
  EXPECT_EQ(form.memory.Text(), "empty");
  EXPECT_TRUE(form.memory.Items.empty());
  EXPECT_TRUE(form.RecordedSeries().empty());
  EXPECT_EQ(form.Label47.Caption, "data logger state");
  EXPECT_EQ(form.Label40.Caption, "0");
  EXPECT_EQ(form.Label5.Caption, "2000-1-1  0:0:0");
}

TEST(PortChange, AFailedOpenLeavesNothingOfThePreviousDeviceAndTheSearchSaysWhy) {
  FormFixture f;
  EXPECT_EQ(app::PortStatusText(f.form->CurrentPortStatus()), std::string(kTestDevice) + ": open");
  ShowDevice(f);
  f.form->com[2]->Click();  // com3: no such device here
  EXPECT_EQ(f.form->CurrentPortStatus().state, PortState::no_device);
  EXPECT_EQ(app::PortStatusText(f.form->CurrentPortStatus()), "com3 -> /dev/ttyS2: no device");
  ExpectNothingOfTheDevice(*f.form);
  f.services.Clear();

  f.form->search.Click();
  f.Wait(1000);
  EXPECT_EQ(f.services.Messages(),
            std::vector<std::string>{
                "the port com3 is not open: no device (No such file or directory) - choose its "
                "device in the menu \"Select Com Port\""});
  ExpectNothingOfTheDevice(*f.form);
}

TEST(PortChange, TheSamePortOpenedAgainKeepsTheDevicesReadings) {
  FormFixture f;
  ShowDevice(f);
  f.services.typed.push_back(kTestDevice);
  f.form->OtherPort1.Click();
  EXPECT_EQ(f.form->CurrentPortStatus().state, PortState::open);
  EXPECT_EQ(f.form->ComboBox1.Text(), "T12345FE");
  EXPECT_FALSE(f.form->memory.Items.empty());
  EXPECT_TRUE(f.services.Messages().empty());
}

TEST(PortChange, ALostLineShowsInTheStateAndTheSearchSaysSo) {
  FormFixture f;
  f.port->CutLineAt(f.clock.MonotonicUs());
  f.form->read_info.Click();
  EXPECT_EQ(app::PortStatusText(f.form->CurrentPortStatus()),
            std::string(kTestDevice) + ": line lost");
  f.services.Clear();
  f.form->search.Click();
  f.Wait(1000);
  ASSERT_FALSE(f.services.Messages().empty());
  EXPECT_EQ(f.services.Messages().front(),
            "the port " + std::string(kTestDevice) + " is not open: " + app::msg::kLineLost);
}

}  // namespace
