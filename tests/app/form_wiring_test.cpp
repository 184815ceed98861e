// The wiring table: the window's 49 handlers, each in one row, raised by
// exactly the events the window gives them, and a built window whose event
// slots are the table's and no others.
#include "app/form_wiring.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <variant>

#include "support/form_fixture.h"

namespace {

using app::FormEvent;
using E = FormEvent;
using Wire = std::tuple<std::string, FormEvent, std::string>;  // control, event, handler

// The window's wiring, control by control, as the window describes it.
std::set<Wire> WindowWiring() {
  // One triple per wire, so a handler shared by several controls appears several times:
  // ComboBox1KeyDown serves ComboBox1, search and memory. These 40 triples name 34 different
  // handlers, and the loops below bring the other 15.
  std::set<Wire> w = {
      {"ComboBox1", E::OnChange, "ComboBox1Change"},
      {"ComboBox1", E::OnKeyDown, "ComboBox1KeyDown"},
      {"search", E::OnClick, "Button20Click"},
      {"search", E::OnKeyDown, "ComboBox1KeyDown"},
      {"read_data_time", E::OnClick, "ReadDataTime2Click"},
      {"set_data_time", E::OnClick, "SetDataTime2Click"},
      {"read_dl_cfg", E::OnClick, "read_dl_cfgClick"},
      {"send_dl_cfg", E::OnClick, "send_dl_cfgClick"},
      {"switch_mois_eps", E::OnClick, "switch_mois_epsClick"},
      {"Button2", E::OnClick, "search1wire1Click"},
      {"read_info", E::OnClick, "read_infoClick"},
      {"memory", E::OnChange, "memoryChange"},
      {"memory", E::OnKeyDown, "ComboBox1KeyDown"},
      {"read_flash", E::OnClick, "read_flashClick"},
      {"start_dl", E::OnClick, "start_dlClick"},
      {"stop_dl", E::OnClick, "stop_dlClick"},
      {"set_modbus_adr", E::OnClick, "send_all_Click"},
      {"TabbedNotebook1", E::OnClick, "TabbedNotebook1Click"},
      {"Button22", E::OnClick, "Button22Click"},
      {"Button7", E::OnClick, "Button7Click"},
      {"Button1", E::OnClick, "Button1Click"},
      {"Button5", E::OnClick, "send_all_Click"},
      {"read_all", E::OnClick, "read_allClick"},
      {"Button55", E::OnClick, "Button55Click"},
      {"Button6", E::OnClick, "Button6Click"},
      {"power_on_off", E::OnClick, "power_on_offClick"},
      {"Button8", E::OnClick, "Button8Click"},
      {"OpenCFG1", E::OnClick, "OpenCFG1Click"},
      {"SaveAs1", E::OnClick, "SaveAs1Click"},
      {"counter1", E::OnClick, "Button19Click"},
      {"broadcast1", E::OnClick, "Button20Click"},
      {"version1", E::OnClick, "version1Click"},
      {"ChannelCFG1", E::OnClick, "ChannelCFG1Click"},
      {"Downloadsoftware1", E::OnClick, "Downloadsoftware1Click"},
      {"Readbotloaderversion1", E::OnClick, "Readbotloaderversion1Click"},
      {"search1wire1", E::OnClick, "search1wire1Click"},
      {"Timer3", E::OnTimer, "Timer3Timer"},
      {"Timer5", E::OnTimer, "Button8Click"},
      {"Form1", E::OnCreate, "FormCreate"},
      {"Form1", E::OnDestroy, "FormDestroy"},
  };
  // Both address boxes share the same three handlers, so this adds six wires but only three
  // handler names.
  for (const char* edit : {"Modbus_adr", "TDR_adr"}) {
    w.insert({edit, E::OnChange, "TDR_adrChange"});
    w.insert({edit, E::OnExit, "max255Exit"});
    w.insert({edit, E::OnKeyPress, "KeyPress"});
  }
  // Unlike the other loops, each control here has a handler of its own: i = 3 gives sS3 with
  // sS3Click and cS3 with cS3Click, ten handlers in all.
  for (int i = 1; i <= 5; ++i) {
    const std::string n = std::to_string(i);
    w.insert({"sS" + n, E::OnClick, "sS" + n + "Click"});
    w.insert({"cS" + n, E::OnClick, "cS" + n + "Click"});
  }
  for (int k = 1; k <= 16; ++k)
    w.insert({"dl_1wch" + std::to_string(k), E::OnKeyPress, "Hex_char_filter"});
  // The control name is the number followed by a fixed 1, so i = 2 gives com21. All eight items
  // share com11Click, the handler named after the first.
  for (int i = 1; i <= 8; ++i)
    w.insert({"com" + std::to_string(i) + "1", E::OnClick, "com11Click"});
  return w;
}

// Flattens the table, where a row is one handler with its list of sources, into the same triples
// as WindowWiring, so that the two can be compared as sets.
std::set<Wire> TableWiring() {
  std::set<Wire> w;
  for (const app::WiringRow& row : app::FormWiring())
    for (const app::EventSource& source : row.sources) {
      // A set would silently swallow a source listed twice, so the result of the insert is checked
      // here. It is an EXPECT because ASSERT cannot be used in a function that returns a value.
      EXPECT_TRUE(w.insert({source.control, source.event, std::string(row.handler_name)}).second)
          << source.control << " " << app::EventName(source.event) << " twice";
    }
  return w;
}

TEST(FormWiring, EachOfTheFortyNineHandlersHasOneRow) {
  std::set<std::string> expected;
  for (const Wire& w : WindowWiring()) expected.insert(std::get<2>(w));
  // Checks the test's own list first: 34 names from the initial triples, 3 of the address boxes,
  // 10 of sS and cS, Hex_char_filter and com11Click make 49.
  ASSERT_EQ(expected.size(), 49u);

  std::map<std::string, int> rows;
  for (const app::WiringRow& row : app::FormWiring()) {
    // Counts rows by handler name, so a handler split over two rows shows as 2.
    ++rows[std::string(row.handler_name)];
    EXPECT_FALSE(row.sources.empty()) << row.handler_name;
    EXPECT_FALSE(row.purpose.empty()) << row.handler_name;
  }
  EXPECT_EQ(app::FormWiring().size(), 49u);
  // A handler without a row is created here with count 0 and fails. With 49 rows in total and each
  // of the 49 expected names used once, no row is left for an unknown handler.
  for (const std::string& handler : expected) EXPECT_EQ(rows[handler], 1) << handler;
}

TEST(FormWiring, TheTableWiresExactlyTheWindowsEvents) {
  const std::set<Wire> table = TableWiring();
  const std::set<Wire> window = WindowWiring();
  // Two one-way passes instead of one comparison of the sets, so that a failure names the single
  // wire that is missing or extra. A wrong handler for a right event shows up in both.
  for (const Wire& w : window)
    EXPECT_TRUE(table.contains(w)) << "missing: " << std::get<0>(w) << " "
                                   << app::EventName(std::get<1>(w)) << " -> " << std::get<2>(w);
  for (const Wire& w : table)
    EXPECT_TRUE(window.contains(w)) << "extra: " << std::get<0>(w) << " "
                                    << app::EventName(std::get<1>(w)) << " -> " << std::get<2>(w);
}

TEST(FormWiring, EveryRowNamesControlsOfTheWindow) {
  testing_support::FormFixture f(false);
  for (const app::WiringRow& row : app::FormWiring())
    for (const app::EventSource& source : row.sources) {
      SCOPED_TRACE(source.control + " " + app::EventName(source.event));
      // These two events belong to the window itself, so their source is checked against the
      // window's name and not looked up among the controls.
      const bool window_event = source.event == E::OnCreate || source.event == E::OnDestroy;
      if (window_event) {
        EXPECT_EQ(source.control, app::kWindowName);
        continue;
      }
      app::TObject* control = f.form->Find(source.control);
      // Must be an ASSERT, since the next line dereferences the control.
      ASSERT_NE(control, nullptr);
      // An empty variant means that the control has no event of this kind. Whether a handler is
      // set in the slot is left to the last test.
      EXPECT_FALSE(std::holds_alternative<std::monostate>(app::SlotOf(*control, source.event)));
    }
}

// Whether the slot holds a handler, whatever its type.
bool IsSet(const app::EventSlot& slot) {
  // The variant holds a pointer to the control's event, and get_if returns a pointer to that
  // pointer, hence the two dereferences. An empty variant matches none of the three types and
  // counts as not set.
  if (auto* s = std::get_if<app::TNotifyEvent*>(&slot)) return static_cast<bool>(**s);
  if (auto* s = std::get_if<app::TKeyPressEvent*>(&slot)) return static_cast<bool>(**s);
  if (auto* s = std::get_if<app::TKeyEvent*>(&slot)) return static_cast<bool>(**s);
  return false;
}

TEST(FormWiring, TheBuiltWindowHasTheTablesEventsAndNoOthers) {
  testing_support::FormFixture f(false);
  const std::set<Wire> table = TableWiring();
  std::set<std::pair<std::string, FormEvent>> wired;
  // The handler name is dropped, because a slot only tells whether something is set in it.
  for (const Wire& w : table) wired.insert({std::get<0>(w), std::get<1>(w)});
  // Tries each listed control with six event kinds, so a stray handler fails as well as a missing
  // one: memory must have OnChange and OnKeyDown set, but not OnClick.
  for (app::TObject* control : f.form->Controls())
    for (FormEvent event :
         {E::OnClick, E::OnChange, E::OnExit, E::OnKeyPress, E::OnKeyDown, E::OnTimer}) {
      const app::EventSlot slot = app::SlotOf(*control, event);
      EXPECT_EQ(IsSet(slot), wired.contains({control->Name(), event}))
          << control->Name() << " " << app::EventName(event);
    }
}

}  // namespace
