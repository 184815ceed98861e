// A dead line (the device silent, or the line cut) is no answer or a gone
// line: every reading handler says so once, naming the address and the
// port (a gone line the port alone), and the window keeps what it showed. A
// search that nobody answers leaves nothing of the previous device on
// screen; one whose line went says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "support/form_fixture.h"
#include "support/temp_dir.h"

namespace {

using testing_support::FormFixture;
using Messages = std::vector<std::string>;

constexpr const char* kNoAnswer = "No answer from address 254 on /dev/test-line";
constexpr const char* kLineGone =
    "the port /dev/test-line is not open: its line is gone (the device was unplugged or switched "
    "off) - plug it in and choose the port again in the menu \"Select Com Port\"";

// What a control shows, as one text to compare.
std::string StateOf(const app::TObject& control) {
  std::string state;
  auto add_items = [&](const auto& items) {
    for (const auto& item : items) state += "|" + item;
  };
  if (auto* label = dynamic_cast<const app::TLabel*>(&control)) return label->Caption;
  if (auto* combo = dynamic_cast<const app::TComboBox*>(&control)) {
    state = combo->Text() + "#" + std::to_string(combo->ItemIndex);
    add_items(combo->Items);
    return state;
  }
  if (auto* text = dynamic_cast<const app::TTextControl*>(&control)) return text->Text();
  if (auto* list = dynamic_cast<const app::TCheckListBox*>(&control))
    return std::to_string(list->Mask());
  if (auto* grid = dynamic_cast<const app::TStringGrid*>(&control)) {
    for (int r = 0; r < grid->RowCount(); ++r)
      for (int c = 0; c < grid->ColCount(); ++c) state += grid->Cell(c, r) + "|";
    return state;
  }
  if (auto* gauge = dynamic_cast<const app::TGauge*>(&control))
    return std::to_string(gauge->Progress) + "/" + std::to_string(gauge->MaxValue);
  if (auto* timer = dynamic_cast<const app::TTimer*>(&control))
    return std::to_string(timer->Enabled());
  return "";
}

// Every control but the two that tell of the exchange itself: the status
// bar's byte counts and the reply label Label20.
std::map<std::string, std::string> Screen(const app::TForm1& form) {
  std::map<std::string, std::string> screen;
  for (const app::TObject* control : form.Controls())
    if (control->Name() != "Status" && control->Name() != "Label20")
      screen[control->Name()] = StateOf(*control);
  return screen;
}

// The controls that differ between two screens.
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
  std::vector<std::string> names;
  for (const auto& [name, state] : before)
    if (after.at(name) != state) names.push_back(name);
  return names;
}

// A window that shows a device's records: the search has picked it, and its
// clock, state, configuration, probe record and sensors have been read.
struct ShownDevice : FormFixture {
  ShownDevice() {
    std::array<std::uint8_t, 96> table{};
    for (int s = 0; s < 32; ++s) table[3 * s] = s < 3 ? 5 : 0xFF;
    table[7] = 0x03;
    device->logger.sector_table = table;
    device->logger.running = 1;
    device->logger.measurement_number = 4711;
    device->logger.config[1] = 0x81;
    device->logger.config[11] = 100;
    device->logger.serial_numbers[0] = "A1B2C3";
    device->probe.sensors = {"28A1B2C3D4E5F601", "55C0FFEE00000003"};
    form->search.Click();
    Wait(300);
    form->ComboBox1.Select(0);
    form->read_data_time.Click();
    form->search1wire1.Click();
    EXPECT_TRUE(services.events.empty());
    EXPECT_EQ(form->Label47.Caption, "data logger running");
    EXPECT_EQ(form->memory.Items.size(), 1u);
    EXPECT_EQ(form->onewire.Items.size(), 2u);
    EXPECT_FALSE(form->clock_drift.Caption.empty());
  }
};

struct DeadLine {
  const char* name;
  std::function<void(FormFixture&)> kill;
  const char* box;         // of a reading handler
  const char* search_box;  // of a search; nullptr for none
};

const DeadLine kDeadLines[] = {
    {"device silent", [](FormFixture& f) { f.device->faults.silent = true; }, kNoAnswer, nullptr},
    {"line cut", [](FormFixture& f) { f.port->CutLineAt(f.clock.MonotonicUs()); }, kLineGone,
     kLineGone},
};

struct Reading {
  const char* name;
  std::function<void(FormFixture&)> run;
};

const Reading kReadings[] = {
    {"Read Date / Time", [](FormFixture& f) { f.form->read_data_time.Click(); }},
    {"data logger state", [](FormFixture& f) { f.form->read_info.Click(); }},
    {"read dl cfg", [](FormFixture& f) { f.form->read_dl_cfg.Click(); }},
    {"read_all", [](FormFixture& f) { f.form->read_all.Click(); }},
    // "RE", "DR" and "DI" of the device picked: one box for the three.
    {"pick in ComboBox1", [](FormFixture& f) { f.form->ComboBox1.Pick(0); }},
    {"search AUX IN", [](FormFixture& f) { f.form->Button2.Click(); }},
    {"counter",
     [](FormFixture& f) {
       f.form->counter1.Click();
       f.Wait(200);
     }},
    {"version",
     [](FormFixture& f) {
       f.form->version1.Click();
       f.Wait(10);
     }},
    {"Channel CFG",
     [](FormFixture& f) {
       f.form->ChannelCFG1.Click();
       f.Wait(200);
     }},
};

TEST(DeadLine, EveryReadingHandlerSaysNoAnswerOnceAndChangesNothing) {
  for (const DeadLine& dead : kDeadLines) {
    for (const Reading& reading : kReadings) {
      SCOPED_TRACE(std::string(dead.name) + ", " + reading.name);
      ShownDevice f;
      dead.kill(f);
      f.services.Clear();
      const auto before = Screen(*f.form);
      reading.run(f);
      EXPECT_EQ(f.services.Messages(), Messages{dead.box});
      EXPECT_TRUE(f.services.Errors().empty());
      EXPECT_EQ(Changed(before, Screen(*f.form)), std::vector<std::string>{});
    }
  }
}

TEST(DeadLine, TheBoxNamesThePortAsTheWindowNamesIt) {
  // com5 at start-up and com3 from the menu, both linked to the test line.
  testing_support::TempCurrentDir dir;
  for (const char* name : {"com5", "com3"})
    std::filesystem::create_symlink(testing_support::kTestDevice, dir.path() / name);
  FormFixture f;
  f.device->faults.silent = true;
  testing_support::RecordingServices services;
  app::FormOptions options;
  options.port_names = port::PortNameMap(dir.path());
  app::TForm1 form(services, f.clock,
                   std::make_unique<port::MemoryPort>(f.line, &f.bus, testing_support::kTestDevice),
                   options);
  form.Create();
  form.read_info.Click();
  form.com[2]->Click();
  form.TDR_adr.SetText("17");
  form.read_info.Click();
  EXPECT_EQ(services.Messages(),
            (Messages{"No answer from address 254 on com5", "No answer from address 17 on com3"}));
}

TEST(DeadLine, ARecordThatDoesNotComeIsToldOnceAndTheOthersAreStillRead) {
  ShownDevice f;
  f.device->handlers["RE"] = [](sim::SimDevice&, const sim::SimFrame&, sim::SimResponder&) {};
  f.device->logger.measurement_number = 99;
  f.device->logger.config[1] = 0x01;
  const std::string modbus = f.form->Modbus_adr.Text();
  f.services.Clear();
  f.form->ComboBox1.Pick(0);
  EXPECT_EQ(f.services.Messages(), Messages{kNoAnswer});
  EXPECT_EQ(f.form->Modbus_adr.Text(), modbus);
  EXPECT_EQ(f.form->Label40.Caption, "99");
  EXPECT_EQ(f.form->CH[1]->Mask(), 0x01);
}

// The controls that showed the previous device's records, each back at
// its start-up state.
const char* const kDeviceControls[] = {
    // logger state
    "Label47", "Label40", "Label46", "memory",
    // logger clock
    "Label5", "clock_drift",
    // logger configuration
    "CH0", "CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8", "CH9", "DLparameters",
    "dl_1wch1", "dl_1wch2", "dl_1wch3", "dl_1wch4", "dl_1wch5", "dl_1wch6", "dl_1wch7", "dl_1wch8",
    "dl_1wch9", "dl_1wch10", "dl_1wch11", "dl_1wch12", "dl_1wch13", "dl_1wch14", "dl_1wch15",
    "dl_1wch16",
    // probe record
    "parameters", "channels", "param1", "cal_con", "temperature_coef", "CLB0", "CLB1", "CLB2",
    "CLB3", "CLB4", "Modbus_adr",
    // sensors found behind it
    "onewire"};

TEST(SearchWithoutAnswers, ShowsEmptyAndNothingOfThePreviousDevice) {
  for (const DeadLine& dead : kDeadLines) {
    SCOPED_TRACE(dead.name);
    ShownDevice f;
    f.device->logger.config[0] = 0x03;  // CH0 as received, to go back to zero
    f.form->read_dl_cfg.Click();
    dead.kill(f);
    f.services.Clear();
    f.form->search.Click();
    f.Wait(300);
    if (dead.search_box)
      EXPECT_EQ(f.services.Messages(), Messages{dead.search_box});
    else
      EXPECT_TRUE(f.services.events.empty());
    EXPECT_TRUE(f.form->ComboBox1.Items.empty());
    EXPECT_EQ(f.form->ComboBox1.Text(), "empty");
    EXPECT_EQ(f.form->TDR_adr.Text(), "254");
    EXPECT_TRUE(f.form->RecordedSeries().empty());
    EXPECT_EQ(f.form->LoggerConfigImage().Bytes, logger::TLoggerConfigImage{}.Bytes);

    const FormFixture fresh;
    for (const char* name : kDeviceControls)
      EXPECT_EQ(StateOf(*f.form->Find(name)), StateOf(*fresh.form->Find(name))) << name;
  }
}

}  // namespace
