/*
 * Holds the table that ties control events to TForm1 handlers, and finds the place on a control
 * where such a handler goes. Each row names its sources as text, so a binder can look up the
 * control by name, ask SlotOf for the matching event field and store a call to the row's handler
 * there. SlotOf answers with a typed pointer, whose type has to agree with the handler's
 * signature, or with an empty value where the control lacks the event. The table is built once and
 * then only read.
 */
#include "app/form_wiring.h"

#include "app/form.h"

namespace app {
namespace {

// The sources of one event on several controls.
std::vector<EventSource> On(FormEvent event, const std::vector<std::string>& controls) {
  // Covers only rows whose sources share one event. A row that mixes events, as Button8's click
  // and Timer5's tick, lists its sources by hand.
  std::vector<EventSource> sources;
  for (const std::string& control : controls) sources.push_back({control, event});
  return sources;
}

// prefix + first .. prefix + last, each + suffix: "dl_1wch1" .. "dl_1wch16",
// "com11" .. "com81".
std::vector<std::string> Numbered(std::string_view prefix, int first, int last,
                                  std::string_view suffix = {}) {
  // Both bounds are included, and first above last gives an empty list. The number stands between
  // prefix and suffix: "com", 1 to 8 and suffix "1" give "com31" at i = 3, where the 3 is the
  // counter and the last 1 belongs to the name.
  std::vector<std::string> names;
  for (int i = first; i <= last; ++i)
    names.push_back(std::string(prefix) + std::to_string(i) + std::string(suffix));
  return names;
}

}  // namespace

// The handler's name and the handler itself, so the two cannot disagree.
#define DATALOGGER_HANDLER(name) #name, &TForm1::name

using E = FormEvent;

// A friend of TForm1: the handlers are its private members.
const std::vector<WiringRow>& FormWiring() {
  // Built on the first call, under the language's guard for local statics. The macro fills two
  // fields at once, the name text and the member pointer, and the pointer's type selects the
  // alternative of FormHandler; a handler with another signature does not compile. Names and
  // purposes are string_views, which own nothing, so they have to stay literals. A control may
  // stand in several rows, as Modbus_adr does for change, exit and key press, but each pair of
  // control and event occurs once, since a slot is a single field.
  static const std::vector<WiringRow> wiring{
      // Main panel
      {On(E::OnChange, {"ComboBox1"}), DATALOGGER_HANDLER(ComboBox1Change),
       "device selection: the chosen device's address current, then RE, DR, DI read"},
      {On(E::OnKeyDown, {"ComboBox1", "search", "memory"}), DATALOGGER_HANDLER(ComboBox1KeyDown),
       "keys swallowed: the caret of ComboBox1 to position 9"},
      {On(E::OnClick, {"search", "broadcast1"}), DATALOGGER_HANDLER(Button20Click),
       "bus search: B, reply read by Timer3"},
      {On(E::OnClick, {"read_data_time"}), DATALOGGER_HANDLER(ReadDataTime2Click),
       "logger clock: DT into Label5"},
      {On(E::OnClick, {"set_data_time"}), DATALOGGER_HANDLER(SetDataTime2Click),
       "logger clock: DP with the PC's time"},
      {On(E::OnClick, {"read_dl_cfg"}), DATALOGGER_HANDLER(read_dl_cfgClick),
       "logger configuration: DR into the channel lists and sensor numbers"},
      {On(E::OnClick, {"send_dl_cfg"}), DATALOGGER_HANDLER(send_dl_cfgClick),
       "logger configuration: DS from the controls, after Yes"},
      {On(E::OnClick, {"switch_mois_eps"}), DATALOGGER_HANDLER(switch_mois_epsClick),
       "measurement file: moisture (M) or permittivity (Eps) for the next readout"},
      {On(E::OnClick, {"sS1"}), DATALOGGER_HANDLER(sS1Click), "channels: tick all of CH1"},
      {On(E::OnClick, {"sS2"}), DATALOGGER_HANDLER(sS2Click), "channels: tick all of CH2"},
      {On(E::OnClick, {"sS3"}), DATALOGGER_HANDLER(sS3Click), "channels: tick all of CH3"},
      {On(E::OnClick, {"sS4"}), DATALOGGER_HANDLER(sS4Click), "channels: tick all of CH4"},
      {On(E::OnClick, {"sS5"}), DATALOGGER_HANDLER(sS5Click), "channels: tick all of CH5"},
      {On(E::OnClick, {"cS1"}), DATALOGGER_HANDLER(cS1Click), "channels: clear all of CH1"},
      {On(E::OnClick, {"cS2"}), DATALOGGER_HANDLER(cS2Click), "channels: clear all of CH2"},
      {On(E::OnClick, {"cS3"}), DATALOGGER_HANDLER(cS3Click), "channels: clear all of CH3"},
      {On(E::OnClick, {"cS4"}), DATALOGGER_HANDLER(cS4Click), "channels: clear all of CH4"},
      {On(E::OnClick, {"cS5"}), DATALOGGER_HANDLER(cS5Click), "channels: clear all of CH5"},
      {On(E::OnKeyPress, Numbered("dl_1wch", 1, 16)), DATALOGGER_HANDLER(Hex_char_filter),
       "sensor numbers: hex digits only, a to f as capitals"},
      {On(E::OnClick, {"Button2", "search1wire1"}), DATALOGGER_HANDLER(search1wire1Click),
       "one-wire search: 1W, then 1S per sensor into onewire and dl_1wch"},
      {On(E::OnClick, {"read_info"}), DATALOGGER_HANDLER(read_infoClick),
       "logger state: DI into memory"},
      {On(E::OnChange, {"memory"}), DATALOGGER_HANDLER(memoryChange),
       "series choice: nothing to do until read_flash"},
      {On(E::OnClick, {"read_flash"}), DATALOGGER_HANDLER(read_flashClick),
       "flash readout: RR block by block into the measurement file"},
      {On(E::OnClick, {"start_dl"}), DATALOGGER_HANDLER(start_dlClick),
       "logger: DB starts recording"},
      {On(E::OnClick, {"stop_dl"}), DATALOGGER_HANDLER(stop_dlClick), "logger: DF stops recording"},
      {On(E::OnChange, {"Modbus_adr", "TDR_adr"}), DATALOGGER_HANDLER(TDR_adrChange),
       "device address: TDR_adr 0 to 255 made current"},
      {On(E::OnExit, {"Modbus_adr", "TDR_adr"}), DATALOGGER_HANDLER(max255Exit),
       "address fields: empty becomes 0, above 3000 warned"},
      {On(E::OnKeyPress, {"Modbus_adr", "TDR_adr"}), DATALOGGER_HANDLER(KeyPress),
       "address fields: digits and backspace only"},
      {On(E::OnClick, {"set_modbus_adr", "Button5"}), DATALOGGER_HANDLER(send_all_Click),
       "probe record: SA from the controls, after Yes"},

      // Service page
      {On(E::OnClick, {"TabbedNotebook1"}), DATALOGGER_HANDLER(TabbedNotebook1Click),
       "service page: notebook and window to their full size"},
      {On(E::OnClick, {"Button22"}), DATALOGGER_HANDLER(Button22Click),
       "probe: SC with two bytes of param1"},
      {On(E::OnClick, {"Button7"}), DATALOGGER_HANDLER(Button7Click),
       "probe: read 200 bytes, nothing sent"},
      {On(E::OnClick, {"Button1"}), DATALOGGER_HANDLER(Button1Click),
       "probe: SQ with pll16 and div16"},
      {On(E::OnClick, {"read_all"}), DATALOGGER_HANDLER(read_allClick),
       "probe record: RE into the service page"},
      {On(E::OnClick, {"Button55"}), DATALOGGER_HANDLER(Button55Click), "probe: raw ^E0RB~"},
      {On(E::OnClick, {"Button6"}), DATALOGGER_HANDLER(Button6Click),
       "probe: one byte 0 stops the generator"},
      {On(E::OnClick, {"power_on_off"}), DATALOGGER_HANDLER(power_on_offClick), "probe: SO power"},
      {{{"Button8", E::OnClick}, {"Timer5", E::OnTimer}},
       DATALOGGER_HANDLER(Button8Click),
       "probe: SR with the channel mask of CLB1"},

      // Menus
      {On(E::OnClick, {"OpenCFG1"}), DATALOGGER_HANDLER(OpenCFG1Click),
       "configuration file: open into the probe record and the address"},
      {On(E::OnClick, {"SaveAs1"}), DATALOGGER_HANDLER(SaveAs1Click),
       "configuration file: save the probe record and the address"},
      {On(E::OnClick, {"counter1"}), DATALOGGER_HANDLER(Button19Click),
       "service readout: RF counter, reply read by Timer3"},
      {On(E::OnClick, {"version1"}), DATALOGGER_HANDLER(version1Click),
       "service readout: W version, reply read by Timer3"},
      {On(E::OnClick, {"ChannelCFG1"}), DATALOGGER_HANDLER(ChannelCFG1Click),
       "service readout: RH channel configuration, reply read by Timer3"},
      {On(E::OnClick, Numbered("com", 1, 8, "1")), DATALOGGER_HANDLER(com11Click),
       "serial port: open the chosen com1 to com8"},
      {On(E::OnClick, {"Downloadsoftware1"}), DATALOGGER_HANDLER(Downloadsoftware1Click),
       "bootloader: L, LD, then the HEX file line by line"},
      {On(E::OnClick, {"Readbotloaderversion1"}), DATALOGGER_HANDLER(Readbotloaderversion1Click),
       "bootloader: L, LV version, reply read by Timer3"},

      // Timers and the window's own
      {On(E::OnTimer, {"Timer3"}), DATALOGGER_HANDLER(Timer3Timer),
       "deferred reply: B's device list and the last device's records, or a readout's text"},
      {On(E::OnCreate, {std::string(kWindowName)}), DATALOGGER_HANDLER(FormCreate),
       "start-up: grid captions, default port com5"},
      {On(E::OnDestroy, {std::string(kWindowName)}), DATALOGGER_HANDLER(FormDestroy),
       "end: the port closed"},
  };
  // The static lives until the program ends, so callers may keep the reference or pointers to its
  // rows.
  return wiring;
}

#undef DATALOGGER_HANDLER

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// FormEvent grows. The texts are literals and need no release.
const char* EventName(FormEvent event) {
  switch (event) {
    case FormEvent::OnCreate: return "OnCreate";
    case FormEvent::OnDestroy: return "OnDestroy";
    case FormEvent::OnClick: return "OnClick";
    case FormEvent::OnChange: return "OnChange";
    case FormEvent::OnExit: return "OnExit";
    case FormEvent::OnKeyPress: return "OnKeyPress";
    case FormEvent::OnKeyDown: return "OnKeyDown";
    case FormEvent::OnTimer: return "OnTimer";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "?";
}

// The returned pointer leads into the control itself: assigning through it sets the control's
// event, and it is valid only while the control lives. The class is found at run time, so a class
// derived from TButton or TTextControl matches as well.
EventSlot SlotOf(TObject& control, FormEvent event) {
  // Null for a control that is no text control; the four cases that use it test it first.
  auto* text = dynamic_cast<TTextControl*>(&control);
  switch (event) {
    case FormEvent::OnClick:
      // The text cast is not consulted for clicks, so a control that is only a TTextControl yields
      // no slot here.
      if (auto* button = dynamic_cast<TButton*>(&control)) return &button->OnClick;
      if (auto* item = dynamic_cast<TMenuItem*>(&control)) return &item->OnClick;
      if (auto* notebook = dynamic_cast<TNotebook*>(&control)) return &notebook->OnClick;
      break;
    case FormEvent::OnChange:
      if (text != nullptr) return &text->OnChange;
      break;
    case FormEvent::OnExit:
      if (text != nullptr) return &text->OnExit;
      break;
    case FormEvent::OnKeyPress:
      if (text != nullptr) return &text->OnKeyPress;
      break;
    case FormEvent::OnKeyDown:
      if (text != nullptr) return &text->OnKeyDown;
      // Buttons take key events too: the table lists search under both OnKeyDown and OnClick, and
      // of the classes tried here only TButton offers both.
      if (auto* button = dynamic_cast<TButton*>(&control)) return &button->OnKeyDown;
      break;
    case FormEvent::OnTimer:
      if (auto* timer = dynamic_cast<TTimer*>(&control)) return &timer->OnTimer;
      break;
    // FormCreate and FormDestroy have rows in the table but no slot here, so code that binds from
    // it must handle the kWindowName rows itself.
    case FormEvent::OnCreate:
    case FormEvent::OnDestroy: break;  // the window's own
  }
  // Every mismatch of control and event ends here. Callers have to test for monostate, while a
  // pointer alternative, once returned, is never null.
  return std::monostate{};
}

}  // namespace app
