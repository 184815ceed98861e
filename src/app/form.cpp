/*
 * Builds the window model and connects it to its handlers. The constructor makes the controls held
 * in arrays, links the menus and enters the controls in a registry, from which the wiring step
 * looks them up by name, so registration has to come before wiring. Each bound event then goes
 * through one runner, which turns an exception into an error box. Start-up and shutdown use two
 * such bound slots: the first writes the grid captions and opens the port, the second closes the
 * link. The public getters hand out references to state kept in Impl, which later handlers go on
 * changing.
 */
#include "app/form.h"
#include "app/form_impl.h"

#include <stdexcept>
#include <utility>
#include <variant>

#include "app/convert.h"
#include "logger/logger_config.h"

namespace app {
namespace {

// The event slot that a handler of each kind fills.
template <typename Handler>
struct SlotFor;
// Bind picks the slot type from the type of the member pointer through these specializations. A
// new kind of handler needs one here too, or Bind does not compile for it.
template <>
struct SlotFor<NotifyHandler> {
  using type = TNotifyEvent;
};
template <>
struct SlotFor<KeyPressHandler> {
  using type = TKeyPressEvent;
};
template <>
struct SlotFor<KeyDownHandler> {
  using type = TKeyEvent;
};

std::array<std::string, 8> NumberItems() { return {"1", "2", "3", "4", "5", "6", "7", "8"}; }

}  // namespace

// impl_ is the last member of the class, so the controls held by value already exist when Impl
// receives the form, and Impl with its raw control pointers is destroyed before them. The controls
// in arrays are still null at that point and are made in the body.
TForm1::TForm1(WindowServices& services, port::Clock& clock,
               std::unique_ptr<port::SerialPort> serial, FormOptions options)
    : impl_(std::make_unique<Impl>(*this, services, clock, std::move(serial), std::move(options))) {
  // The names built in these loops are the keys that Find and the wiring table use, so changing
  // one here means changing it there.
  for (std::size_t i = 0; i < CH.size(); ++i)
    CH[i] = std::make_unique<TCheckListBox>("CH" + std::to_string(i), logger::ChannelBitNames(i));
  static constexpr std::array<const char*, 5> kChannelHints{
      "select measurement channel of moisture", "select measurement channel of temperature",
      "select measurement channel of conductivity",
      "select measurement channel of auxiliary temperature sensors",
      "select measurement channel of auxiliary pressure sensors"};
  // The hints count from 0 and the lists from 1: CH[1] gets the moisture hint and CH[5] the one
  // for pressure sensors.
  for (int i = 1; i <= 5; ++i) CH[i]->Hint = kChannelHints[i - 1];
  // Hidden lists are still registered below, so Find returns them like the visible ones.
  for (int i : {0, 6, 7, 8, 9}) CH[i]->Visible = false;
  // The index is one below the number in the name: sS[0] is "sS1" and cS[4] is "cS5".
  for (int i = 0; i < 5; ++i) {
    sS[i] = std::make_unique<TButton>("sS" + std::to_string(i + 1), "set all");
    cS[i] = std::make_unique<TButton>("cS" + std::to_string(i + 1), "clear all");
  }
  for (int k = 0; k < 16; ++k) {
    dl_1wch[k] =
        std::make_unique<TComboBox>("dl_1wch" + std::to_string(k + 1), startup::kSensorSerial, 16);
    dl_1wch[k]->MaxLength = 6;
    // The first eight boxes belong to AUX_T and the last eight to AUX_P: k = 7 is dl_1wch8, the
    // last temperature channel, and k = 8 is dl_1wch9, the first pressure channel.
    dl_1wch[k]->Hint = k < 8 ? "assign serial number of sensor to AUX_T channel"
                             : "assign serial number of sensor to AUX_P channel";
  }
  CLB[0] = std::make_unique<TCheckListBox>(
      "CLB0", std::array<std::string, 8>{"a_cal", "m_avg", "nu", "dl_on", "t=t(T)", "C/K",
                                         "g_ascii", "off mux"});
  for (int i = 1; i < 5; ++i)
    CLB[i] = std::make_unique<TCheckListBox>("CLB" + std::to_string(i), NumberItems());
  // The item name is the caption with a further "1": i = 4 gives the caption "com5", the name
  // "com51" and the Tag 5. Tag therefore holds the port number, not the index.
  for (int i = 0; i < 8; ++i) {
    com[i] = std::make_unique<TMenuItem>("com" + std::to_string(i + 1) + "1",
                                         "com" + std::to_string(i + 1));
    com[i]->Tag = i + 1;
    com[i]->RadioItem = true;
    com[i]->Parent = &ComPort1;
    ComPort1.Children.push_back(com[i].get());
  }
  // Index 4 is com5, the port FormCreate opens when the options give no start-up device, so the
  // check mark and that default must change together.
  com[4]->Checked = true;

  // Limits, hints and hidden parts.
  for (TEdit* edit : {&TDR_adr, &Modbus_adr}) {
    edit->MaxLength = 3;
    edit->LowerCase = true;
    edit->RightToLeft = true;
  }
  memory.MaxLength = 6;
  ComboBox1.Hint = "choose serial number of connected devices";
  search.Hint = "search connected devices ";
  Label5.Hint = "to update press read data time";
  clock_drift.Hint = "the logger's clock against the PC's at the last read";
  switch_mois_eps.Hint = "switch between moisture and dielectric permittivity";
  Button2.Hint = "search connected auxiliary sensors";
  read_info.Hint = "read data logger state";
  memory.Hint = "select flash data 0-last one";
  read_flash.Hint = "read selected area of flash";
  BarProgress.Hint = "progress of reading flash memory";
  CancelRead.Hint = "stop reading the flash after the current block (Esc)";
  CancelRead.Visible = false;
  ReadRate.Visible = false;
  start_dl.Hint = "start data logger";
  stop_dl.Hint = "stop data logger ";
  onewire.Hint = "choose one wire sensor";
  ComPort1.Hint = "select proper com port ";
  Label20.Visible = false;
  Label46.Visible = false;
  TabbedNotebook1.Visible = false;
  Status.Panels = {" Send Bytes: ", " Read Bytes:", ""};
  // A menu link has two sides, the item's Parent and the parent's Children. Both are raw pointers
  // into this form, which is why the form must stay where it was built.
  for (TMenuItem* item : {&OpenCFG1, &SaveAs1}) {
    item->Parent = &File1;
    File1.Children.push_back(item);
  }
  for (TMenuItem* item : {&counter1, &broadcast1, &version1, &ChannelCFG1}) {
    item->Parent = &Read1;
    Read1.Children.push_back(item);
  }
  for (TMenuItem* item : {&Downloadsoftware1, &Readbotloaderversion1}) {
    item->Parent = &Tarvik1;
    Tarvik1.Children.push_back(item);
  }
  search1wire1.Parent = &Onewire1;
  Onewire1.Children.push_back(&search1wire1);

  // The registry, in the window's order: main panel, service page, menus,
  // status bar, timers, dialogs.
  for (TObject* c : std::initializer_list<TObject*>{&ComboBox1, &search, &Label5, &clock_drift,
                                                    &read_data_time, &set_data_time, &DLparameters,
                                                    &read_dl_cfg, &send_dl_cfg, &switch_mois_eps})
    impl_->Register(*c);
  for (auto& c : CH) impl_->Register(*c);
  for (auto& b : sS) impl_->Register(*b);
  for (auto& b : cS) impl_->Register(*b);
  for (auto& c : dl_1wch) impl_->Register(*c);
  for (TObject* c : std::initializer_list<TObject*>{
           &Button2,    &read_info,      &Label47,    &Label3,   &Label40,         &memory,
           &read_flash, &BarProgress,    &CancelRead, &ReadRate, &start_dl,        &stop_dl,
           &Modbus_adr, &set_modbus_adr, &Label20,    &Label46,  &Label8,          &TabbedNotebook1,
           &parameters, &channels,       &param1,     &cal_con,  &temperature_coef})
    impl_->Register(*c);
  for (auto& c : CLB) impl_->Register(*c);
  for (TObject* c : std::initializer_list<TObject*>{
           &TDR_adr, &onewire,  &nadr1w,     &pll16,     &div16,       &Button22,     &Button7,
           &Button1, &Button5,  &read_all,   &Button55,  &Button6,     &power_on_off, &Button8,
           &Button9, &boot,     &Button21,   &delay_pll, &File1,       &OpenCFG1,     &SaveAs1,
           &Read1,   &counter1, &broadcast1, &version1,  &ChannelCFG1, &ComPort1})
    impl_->Register(*c);
  for (auto& m : com) impl_->Register(*m);
  for (TObject* c : std::initializer_list<TObject*>{
           &Tarvik1, &Downloadsoftware1, &Readbotloaderversion1, &Onewire1, &search1wire1, &Status,
           &Timer3, &Timer5, &OpenDialog1, &SaveDialog1})
    impl_->Register(*c);
  // Bind finds controls through the registry, so a control registered after this call could not be
  // wired by name. "Other..." is added last, behind the com items already in the port menu.
  impl_->Wire();
  impl_->AddOtherPortItem();
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the public header only
// declares that type.
TForm1::~TForm1() = default;

TForm1::Impl::Impl(TForm1& form, WindowServices& services, port::Clock& clock,
                   std::unique_ptr<port::SerialPort> serial, FormOptions options)
    : form_(form),
      services_(services),
      clock_(clock),
      options_(std::move(options)),
      link_(std::move(serial), clock) {}

const std::vector<TObject*>& TForm1::Controls() const { return impl_->controls_; }
TObject* TForm1::ActiveControl() const { return impl_->active_control_; }
void TForm1::SetFocus(TObject* control) { impl_->active_control_ = control; }
devlink::TDeviceLink& TForm1::Link() { return impl_->link_; }
const std::string& TForm1::PortName() const { return impl_->port_name_; }
const bus::TDeferredReply& TForm1::DeferredReply() const { return impl_->deferred_; }
const std::vector<logger::TRecordedSeries>& TForm1::RecordedSeries() const {
  return impl_->series_;
}
const logger::TLoggerConfigImage& TForm1::LoggerConfigImage() const {
  return impl_->logger_config_;
}
const std::string& TForm1::LastMeasurementFile() const { return impl_->last_measurement_file_; }
const std::optional<logger::TReadoutResult>& TForm1::LastReadout() const {
  return impl_->last_readout_;
}
const std::vector<TForm1::FoundPortItem>& TForm1::FoundPorts() const { return impl_->found_ports_; }
unsigned long TForm1::FoundPortsGeneration() const { return impl_->found_generation_; }
const std::optional<TForm1::PortChoice>& TForm1::LastPortChoice() const {
  return impl_->last_port_choice_;
}
const std::string& TForm1::PortDevice() const { return impl_->port_device_; }
const port::PortNameMap& TForm1::PortNames() const { return impl_->options_.port_names; }
const std::string& TForm1::ArchiveLocation() const { return impl_->options_.archive; }
const std::optional<ArchiveSync>& TForm1::LastSync() const { return impl_->last_sync_; }
const LoggerHoldings& TForm1::Holdings() const { return impl_->holdings_; }

// Fills the ordered list and the name index together, so Controls and Find know the same objects
// from here. The pointers do not own them; the form does.
void TForm1::Impl::Register(TObject& control) {
  controls_.push_back(&control);
  by_name_.emplace(control.Name(), &control);
}

TObject* TForm1::Find(const std::string& name) const {
  auto it = impl_->by_name_.find(name);
  return it == impl_->by_name_.end() ? nullptr : it->second;
}

void TForm1::Impl::RunEvent(const std::function<void()>& event) {
  // Only the outermost event shows the error: a change event raised inside
  // a handler ends that handler too, as the error passes through it.
  if (event_depth_ > 0) {
    event();
    return;
  }
  // The destructor lowers the count even when the event throws. With a count left at 1, later
  // events would take the nested path above and their errors would no longer be shown here.
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(event_depth_);
  try {
    // Example: a click raises the depth from 0 to 1, and its handler sets off a change event,
    // which sees 1 and runs without a catch. If that throws, the click's handler is unwound too,
    // one box is shown and the depth returns to 0.
    event();
  } catch (const std::exception& error) {
    services_.ShowError(error.what());
  }
}

void TForm1::FireTimer(TTimer& timer) {
  // A disabled timer, or one without a handler, is passed over silently. A handler set by Bind
  // enters RunEvent again inside this call and counts as nested, so an error still gives one box.
  if (!timer.Enabled() || !timer.OnTimer) return;
  impl_->RunEvent([&] { timer.OnTimer(&timer); });
}

// One row can bind its handler to several sources. Binding assigns the slot, so if two rows named
// the same event, the later row would replace the earlier.
void TForm1::Impl::Wire() {
  for (const WiringRow& row : FormWiring())
    for (const EventSource& source : row.sources) Bind(source, row.handler);
}

// The window itself is not in the registry, so its two events are matched by the reserved name and
// kept in Impl. For other names the slot comes from the control found.
void TForm1::Impl::Bind(const EventSource& source, const FormHandler& handler) {
  EventSlot slot;
  if (source.control == kWindowName) {
    if (source.event == FormEvent::OnCreate) slot = &on_create_;
    if (source.event == FormEvent::OnDestroy) slot = &on_destroy_;
  } else if (TObject* control = form_.Find(source.control)) {
    slot = SlotOf(*control, source.event);
  }
  // Each event runs through RunEvent, so an error ends only that event.
  const bool bound = std::visit(
      [&](auto member) {
        // The variant holds a pointer to the slot, so target is a pointer to that pointer. The
        // lookup succeeds when the slot's type fits the handler's signature; a key handler on a
        // plain notify event gives null and ends in the throw below.
        auto* target = std::get_if<typename SlotFor<decltype(member)>::type*>(&slot);
        if (target == nullptr) return false;
        **target = [this, member](TObject* sender, auto&&... args) {
          // Forwarding keeps Key a reference, so a handler that changes it changes the caller's
          // key. The outer lambda copies the member pointer because it outlives this call; the
          // inner one may capture by reference because RunEvent runs it before returning.
          RunEvent([&] { (form_.*member)(sender, std::forward<decltype(args)>(args)...); });
        };
        return true;
      },
      handler);
  // A row that names no control, or an event the control lacks, is a fault
  // of the table, found by the first window ever built.
  if (!bound)
    throw std::logic_error("wiring: " + source.control + " has no " + EventName(source.event) +
                           " for this handler");
}

// Goes through the bound slot rather than calling the handler directly, so an exception during
// start-up ends in the error box. The handler gets a null Sender.
void TForm1::Create() { impl_->on_create_(nullptr); }

void TForm1::Destroy() { impl_->on_destroy_(nullptr); }

// SetCell takes the column first, then the row. Column 0 and row 0 carry the captions, so values
// start at cell (1, 1), and the loops over the arrays read index r - 1.
void TForm1::Impl::WriteGridCaptions() {
  for (int r = 1; r <= 8; ++r) form_.channels.SetCell(0, r, std::to_string(r));
  form_.channels.SetCell(0, 9, "C");
  form_.channels.SetCell(1, 0, "FPLL");
  form_.channels.SetCell(2, 0, "DIV");
  form_.channels.SetCell(3, 0, " DT");
  form_.channels.SetCell(4, 0, " EL");
  const std::array<const char*, 6> parameter_rows{"S1_DELTA", "S2_DELTA", "  S1_MIN",
                                                  "  E1_MIN", "  E2_MIN", " SD_TIME"};
  for (int r = 1; r <= 6; ++r) form_.parameters.SetCell(0, r, parameter_rows[r - 1]);
  form_.parameters.SetCell(1, 0, " FIELD");
  form_.parameters.SetCell(2, 0, "  LAB");
  const std::array<const char*, 9> param1_rows{" PRECISE", "   HVPOL", "AVG_TDR",
                                               "AVG_CAL",  "TIME COR", "LR_PROBE",
                                               "   NC",    "   NC",    "   NC"};
  for (int r = 1; r <= 9; ++r) form_.param1.SetCell(0, r, param1_rows[r - 1]);
  form_.param1.SetCell(1, 0, " VAL");
  const std::array<const char*, 5> cal_rows{"A1", "B1", "A2", "B3", "R"};
  for (int r = 1; r <= 5; ++r) form_.cal_con.SetCell(0, r, cal_rows[r - 1]);
  form_.cal_con.SetCell(1, 0, "FIELD");
  form_.cal_con.SetCell(3, 0, "  LAB");
  form_.temperature_coef.SetCell(0, 1, " A");
  form_.temperature_coef.SetCell(0, 2, " B");
  form_.temperature_coef.SetCell(1, 0, "  TEMP");
  form_.temperature_coef.SetCell(3, 0, "   TDR");
  form_.DLparameters.SetCell(0, 1, "NORMAL");
  form_.DLparameters.SetCell(1, 0, " OFFS");
  form_.DLparameters.SetCell(2, 0, "DIVS");
}

void TForm1::FormCreate(TObject*) {
  impl_->WriteGridCaptions();
  // The default applies when no device was given at all; an empty string in the option would be
  // kept as the name.
  impl_->port_name_ = impl_->options_.startup_device.value_or("com5");
  impl_->OpenPort(impl_->port_name_, devlink::kStartupTimeouts);
}

void TForm1::FormDestroy(TObject*) { impl_->link_.Close(); }

void TForm1::ComboBox1KeyDown(TObject*, std::uint16_t& Key, unsigned) {
  // Key is passed by reference, so zeroing it discards the key press before the box can act on it.
  // Typing therefore does not edit the device entry.
  Key = 0;
  ComboBox1.SetCaret(9);
}

// Sets fixed sizes, so repeated clicks change nothing more. The window grows from its initial 569
// by 546 to 640 by 577 to hold the 521 by 497 page.
void TForm1::TabbedNotebook1Click(TObject*) {
  TabbedNotebook1.Width = 521;
  TabbedNotebook1.Height = 497;
  Width = 640;
  Height = 577;
}

}  // namespace app
