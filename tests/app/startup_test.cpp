// The window after start-up, the port menu and the window's own handlers.
#include <gtest/gtest.h>

#include "support/form_fixture.h"

namespace {

using testing_support::FormFixture;

TEST(Startup, InitialStateOfTheWindow) {
  FormFixture f;
  auto& form = *f.form;
  EXPECT_EQ(form.Caption, "Data Logger 1.1");
  EXPECT_EQ(form.Status.Panels, (std::array<std::string, 3>{" Send Bytes: ", " Read Bytes:", ""}));
  EXPECT_EQ(form.ComboBox1.Text(), "empty");
  EXPECT_TRUE(form.ComboBox1.Items.empty());
  EXPECT_EQ(form.memory.Text(), "empty");
  EXPECT_EQ(form.TDR_adr.Text(), "254");
  EXPECT_EQ(form.Modbus_adr.Text(), "100");
  EXPECT_EQ(form.switch_mois_eps.Caption, "M");
  EXPECT_EQ(form.switch_mois_eps.Tag, 0);
  EXPECT_TRUE(form.com[4]->Checked);
  EXPECT_EQ(form.cal_con.Cell(0, 4), "B3");
  for (int r = 7; r <= 9; ++r) EXPECT_EQ(form.param1.Cell(0, r), "   NC");
  EXPECT_EQ(form.channels.Cell(3, 0), " DT");
  EXPECT_EQ(form.parameters.Cell(0, 3), "  S1_MIN");
  EXPECT_EQ(form.DLparameters.Cell(0, 1), "NORMAL");
  EXPECT_TRUE(form.DLparameters.Cell(1, 1).empty());
  EXPECT_FALSE(form.TabbedNotebook1.Visible);
  for (auto* menu : {&form.File1, &form.Read1, &form.Tarvik1, &form.Onewire1})
    EXPECT_FALSE(menu->Visible);
  EXPECT_TRUE(form.ComPort1.Visible);
  EXPECT_FALSE(form.Label20.Visible);
  EXPECT_FALSE(form.Timer3.Enabled());
  EXPECT_EQ(form.Link().Address(), 254);
  EXPECT_EQ(form.Link().Timeouts(), (port::ReadTimeouts{300, 1, 300}));
  EXPECT_TRUE(f.services.events.empty());
}

TEST(Startup, EveryControlHasAUniqueName) {
  FormFixture f;
  std::set<std::string> names;
  for (auto* c : f.form->Controls()) EXPECT_TRUE(names.insert(c->Name()).second) << c->Name();
  for (const char* name : {"ComboBox1", "memory", "dl_1wch16", "CH9", "CLB4", "com81", "Timer5",
                           "OpenDialog1", "search1wire1", "Status"})
    EXPECT_NE(f.form->Find(name), nullptr) << name;
}

TEST(Startup, NoPortShowsTheMessageAndTheWindowStillWorks) {
  FormFixture f(false);
  testing_support::RecordingServices services;
  port::VirtualClock clock;
  app::FormOptions options;
  options.startup_device = "/dev/does-not-exist";
  auto missing = std::make_unique<port::MemoryPort>(f.line, nullptr, "/dev/elsewhere");
  app::TForm1 form(services, clock, std::move(missing), options);
  form.Create();
  EXPECT_EQ(services.Messages(),
            std::vector<std::string>{"Port /dev/does-not-exist: no device (No such file or "
                                     "directory) - check the cable"});
  EXPECT_TRUE(form.com[4]->Checked);
  form.start_dl.Click();
  EXPECT_EQ(form.Status.Panels[0], "Send Bytes:0");
}

TEST(PortMenu, ReopensWithMenuTimeoutsOrLeavesThePortClosed) {
  FormFixture f;
  auto& form = *f.form;
  // The menu's names map to devices that this line does not answer to.
  form.com[2]->Click();
  EXPECT_TRUE(form.com[2]->Checked);
  EXPECT_FALSE(form.com[4]->Checked);
  const port::PortNameMap names;
  EXPECT_EQ(f.services.Messages(),
            std::vector<std::string>{"Port COM3 (" + names.DevicePath("COM3") +
                                     "): no device (No such file or directory) - check the "
                                     "cable and the link " +
                                     (names.Folder() / "com3").string()});
  EXPECT_FALSE(form.Link().IsOpen());
}

TEST(WindowHandlers, KeyDownPutsTheCaretOfComboBox1AtNine) {
  FormFixture f;
  auto& form = *f.form;
  form.ComboBox1.SetText("T12345FE77");
  form.ComboBox1.SetCaret(0);
  EXPECT_EQ(form.memory.KeyDown(37), 0);
  EXPECT_EQ(form.ComboBox1.Caret(), 9u);
  form.ComboBox1.SetText("T1");
  form.search.OnKeyDown(&form.search, *std::make_unique<std::uint16_t>(40), 0);
  EXPECT_EQ(form.ComboBox1.Caret(), 2u);
}

TEST(WindowHandlers, NotebookClickSetsTheSizes) {
  FormFixture f;
  f.form->TabbedNotebook1.OnClick(&f.form->TabbedNotebook1);
  EXPECT_EQ(f.form->TabbedNotebook1.Width, 521);
  EXPECT_EQ(f.form->TabbedNotebook1.Height, 497);
  EXPECT_EQ(f.form->Width, 640);
  EXPECT_EQ(f.form->Height, 577);
}

TEST(StartStop, SendPlainFramesToTheCurrentAddress) {
  FormFixture f;
  f.form->start_dl.Click();
  EXPECT_EQ(f.Wire(), testing_support::FrameBytes(254, "DB"));
  EXPECT_EQ(f.form->Status.Panels[0], "Send Bytes:26");
  f.ClearWire();
  f.form->TDR_adr.SetText("17");
  f.form->stop_dl.Click();
  EXPECT_EQ(f.Wire(), testing_support::FrameBytes(17, "DF"));
}

}  // namespace
