// TForm1: the program's one window as a model. It owns every control, menu,
// timer and dialog, the device link and its buffers, and runs the 49 event
// handlers, which move values between the controls and the domain.
//
// Handlers are split into files by area: form.cpp (construction, binding,
// start-up, the window's own handlers), form_wiring.cpp (which events run
// which handler), form_entry.cpp (entry filters),
// form_port.cpp (port menu), form_ports_found.cpp (the port menu's items
// beyond com1 to com8), form_logger.cpp, form_flash.cpp, form_bus.cpp,
// form_probe.cpp, form_files.cpp, form_firmware.cpp; beyond the 49, the sync
// into the archive in form_archive.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/archive_sync.h"
#include "app/controls.h"
#include "app/file_jobs.h"
#include "app/form_wiring.h"
#include "app/port_state.h"
#include "app/window_services.h"
#include "app/window_texts.h"
#include "bus/deferred_reply.h"
#include "bus/device_search.h"
#include "bus/sensor_search.h"
#include "files/config_file.h"
#include "firmware/download.h"
#include "link/command_frame.h"
#include "link/device_link.h"
#include "link/timed_read.h"
#include "logger/clock_exchange.h"
#include "logger/flash_readout.h"
#include "logger/logger_config_image.h"
#include "logger/logger_reads.h"
#include "logger/recorded_series.h"
#include "port/clock.h"
#include "port/port_discovery.h"
#include "port/port_names.h"
#include "port/serial_port.h"
#include "probe/probe_read.h"

namespace app {

struct FormOptions {
  // The port that start-up opens in place of the default port "com5": a
  // device path, or a port name mapped through port_names.
  std::optional<std::string> startup_device;
  port::PortNameMap port_names{};
  // Where FindPorts looks for the serial ports of the machine.
  port::DiscoveryRoots port_search{};
  // The archive that the menu "Archive" syncs into and lists: a file path
  // or a postgresql:// URI; "" when there is none.
  std::string archive;
};

class TForm1 {
 public:
  TForm1(WindowServices& services, port::Clock& clock, std::unique_ptr<port::SerialPort> serial,
         FormOptions options = {});
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Start-up and end, as the application runs them.
  void Create();   // FormCreate
  void Destroy();  // FormDestroy

  // Every control, menu item, timer and dialog by its name; nullptr if none.
  TObject* Find(const std::string& name) const;
  const std::vector<TObject*>& Controls() const { return controls_; }

  // Fires Timer3 if it is enabled (whoever runs the event loop calls this
  // when its interval has passed, between handlers or inside a modal box).
  void FireTimer(TTimer& timer);
  // The input focus moves to `control` (for "leave" the front-end raises
  // OnExit of the control that had it).
  TObject* ActiveControl() const { return active_control_; }
  void SetFocus(TObject* control) { active_control_ = control; }

  devlink::TDeviceLink& Link() { return link_; }
  // The port as the window names it: "com5" at start-up, the port menu's
  // "com1" to "com8", or the device given for start-up.
  const std::string& PortName() const { return port_name_; }
  const bus::TDeferredReply& DeferredReply() const { return deferred_; }
  const std::vector<logger::TRecordedSeries>& RecordedSeries() const { return series_; }
  const logger::TLoggerConfigImage& LoggerConfigImage() const { return logger_config_; }
  // The measurement file of the last readout that created one ("" if none),
  // in the current folder under the name it has after the readout (NAME,
  // STEM_incomplete.txt, or NAME.part when it could not be renamed): NAME
  // exactly when it holds every record the readout could read.
  const std::string& LastMeasurementFile() const { return last_measurement_file_; }
  // The outcome of the last readout, reset by its click: nullopt when it
  // ended before the device was asked anything (no series, no file).
  const std::optional<logger::TReadoutResult>& LastReadout() const { return last_readout_; }
  // Sinks for progress of long handlers (the CLI prints them, the view
  // repaints); never required. `pace` tells the readout's pace ("12.3
  // blocks/s, 4 min 10 s left"; "" while it cannot tell, and for others).
  std::function<void(const std::string& event, long value, long max, const std::string& pace)>
      OnProgress;

  // --- The window -------------------------------------------------------
  std::string Caption = kApplicationTitle;
  int ClientWidth = 553;
  int ClientHeight = 488;
  int Width = 569;
  int Height = 546;

  // --- Main panel Panel1 ------------------------------------------------
  TComboBox ComboBox1{"ComboBox1", startup::kNoEntry, 10};
  TButton search{"search", "search devices"};
  TLabel Label5{"Label5", "2000-1-1  0:0:0"};
  // Beside Label5: how far the logger's clock was from the PC's at the read.
  TLabel clock_drift{"clock_drift", ""};
  TButton read_data_time{"read_data_time", "Read Date / Time"};
  TButton set_data_time{"set_data_time", "Set Date / Time"};
  TStringGrid DLparameters{"DLparameters", 3, 2};
  TButton read_dl_cfg{"read_dl_cfg", "read dl cfg"};
  TButton send_dl_cfg{"send_dl_cfg", "send dl cfg"};
  TButton switch_mois_eps{"switch_mois_eps", "M"};
  // CH0 to CH9: the channel lists of the logger configuration; CH1 to CH5
  // on the main panel, CH0 and CH6 to CH9 hidden.
  std::array<std::unique_ptr<TCheckListBox>, 10> CH;
  std::array<std::unique_ptr<TButton>, 5> sS;          // sS1 .. sS5
  std::array<std::unique_ptr<TButton>, 5> cS;          // cS1 .. cS5
  std::array<std::unique_ptr<TComboBox>, 16> dl_1wch;  // dl_1wch1 .. dl_1wch16
  TButton Button2{"Button2", "search AUX IN"};
  TButton read_info{"read_info", "data logger state "};
  TLabel Label47{"Label47", startup::kLoggerState};
  TLabel Label3{"Label3", "meas. number:"};
  TLabel Label40{"Label40", startup::kMeasurementNumber};
  TComboBox memory{"memory", startup::kNoEntry, 16};
  TButton read_flash{"read_flash", "read_flash"};
  TGauge BarProgress{"BarProgress"};
  // Beside the gauge while a readout runs (hidden otherwise): the stop of
  // the readout, which the front end takes as StopRequested() of the window
  // services, and its pace ("12.3 blocks/s, 4 min 10 s left").
  TButton CancelRead{"CancelRead", "Cancel"};
  TLabel ReadRate{"ReadRate", ""};
  TButton start_dl{"start_dl", "START"};
  TButton stop_dl{"stop_dl", "STOP"};
  TEdit Modbus_adr{"Modbus_adr", startup::kModbusAddress};
  TButton set_modbus_adr{"set_modbus_adr", "Set Modbus Address"};
  TLabel Label20{"Label20", "-------"};
  TLabel Label46{"Label46", startup::kSecondCounter};
  TLabel Label8{"Label8", "Label8"};

  // --- Service page "Tdr config data" ----------------------------------
  TNotebook TabbedNotebook1{"TabbedNotebook1", {"Tdr config data"}};
  TStringGrid parameters{"parameters", 3, 7};
  TStringGrid channels{"channels", 5, 10};
  TStringGrid param1{"param1", 2, 10};
  TStringGrid cal_con{"cal_con", 5, 6};
  TStringGrid temperature_coef{"temperature_coef", 5, 3};
  std::array<std::unique_ptr<TCheckListBox>, 5> CLB;  // CLB0 .. CLB4
  TEdit TDR_adr{"TDR_adr", "254"};
  TComboBox onewire{"onewire", startup::kNoEntry, 16};
  TEdit nadr1w{"nadr1w", "4EAAAA"};
  TSpinEdit pll16{"pll16", 200, 130, 16};
  TSpinEdit div16{"div16", 3, 3, 16};
  TButton Button22{"Button22", "send_aux"};
  TButton Button7{"Button7", "read 200B"};
  TButton Button1{"Button1", "send 900B"};
  TButton Button5{"Button5", "send_all"};
  TButton read_all{"read_all", "read_all"};
  TButton Button55{"Button55", "send E0RB"};
  TButton Button6{"Button6", "stop_generator"};
  TButton power_on_off{"power_on_off", "power"};
  TButton Button8{"Button8", "Send channel"};
  TButton Button9{"Button9", "Send cal_freq"};
  TButton boot{"boot", "r_boot_ver"};
  TButton Button21{"Button21", "test_generator"};
  TLabel delay_pll{"delay_pll", "12,5"};

  // --- Menus ------------------------------------------------------------
  TMenuItem File1{"File1", "File", false};
  TMenuItem OpenCFG1{"OpenCFG1", "Open CFG"};
  TMenuItem SaveAs1{"SaveAs1", "Save CFG"};
  TMenuItem Read1{"Read1", "Read", false};
  TMenuItem counter1{"counter1", "counter"};
  TMenuItem broadcast1{"broadcast1", "broad_cast"};
  TMenuItem version1{"version1", "version"};
  TMenuItem ChannelCFG1{"ChannelCFG1", "Channel CFG"};
  TMenuItem ComPort1{"ComPort1", "Select Com Port"};
  std::array<std::unique_ptr<TMenuItem>, 8> com;  // com11 .. com81
  TMenuItem Tarvik1{"Tarvik1", "Tarvik", false};
  TMenuItem Downloadsoftware1{"Downloadsoftware1", "Download software"};
  TMenuItem Readbotloaderversion1{"Readbotloaderversion1", "Read botloader version"};
  TMenuItem Onewire1{"Onewire1", "AUX IN", false};
  TMenuItem search1wire1{"search1wire1", "Search sensors"};

  // --- The port menu beyond com1 to com8 (form_ports_found.cpp) --------
  // After com81 the port menu lists the serial ports found on the machine
  // (items port_ttyUSB0, port_ttyS0, ...) and then OtherPort1 "Other...",
  // which asks for any device path. All are radio items of ComPort1 beside
  // com11 to com81 and open their device as com11Click opens COMn. They are
  // not among Controls(), which is the window as it is described, but
  // Find() knows them, so scripts click them like the others.
  struct FoundPortItem {
    std::unique_ptr<TMenuItem> item;
    port::FoundPort port;
  };
  TMenuItem OtherPort1{"OtherPort1", "Other..."};
  // Looks for the machine's ports again; the items change only when the
  // ports do, and FoundPortsGeneration() then counts up.
  void FindPorts();
  const std::vector<FoundPortItem>& FoundPorts() const { return found_ports_; }
  unsigned long FoundPortsGeneration() const { return found_generation_; }
  // The device a port item opens: COMn through the port names, a found
  // port's by-id link (else its node), the path last given to "Other...".
  std::string PortItemDevice(const TMenuItem& item) const;
  // Start-up opens this port in place of "com5", and its item takes the
  // check mark: the com item named `item_name`, else the found port whose
  // device is `device`, else "Other..." with `device`. Before Create().
  void StartWithPort(const std::string& item_name, const std::string& device);
  // A port chosen from the menu in this run: the item and its device.
  struct PortChoice {
    std::string item;
    std::string device;
  };
  const std::optional<PortChoice>& LastPortChoice() const { return last_port_choice_; }
  // The device path last opened or tried ("" before start-up).
  const std::string& PortDevice() const { return port_device_; }
  const port::PortNameMap& PortNames() const { return options_.port_names; }

  // --- The port's state (form_port_state.cpp) ---------------------------
  // What the status bar's port field shows, after every open, close and
  // line loss.
  PortStatus CurrentPortStatus() const;

  // --- The archive (form_archive.cpp), beyond the 49 handlers ----------
  const std::string& ArchiveLocation() const { return options_.archive; }
  // Syncs the logger at the current address (the one TDR_adr sets), or
  // every logger the bus search finds, into the archive: every series each
  // lists. The stop is asked of the window services between two blocks;
  // the link keeps the current address.
  void SyncArchive(SyncScope scope, const SyncWatch& watch);
  // The last sync of this run; nullopt before one.
  const std::optional<ArchiveSync>& LastSync() const { return last_sync_; }
  // What the syncs of this run tell of the series the loggers still hold.
  const LoggerHoldings& Holdings() const { return holdings_; }

  // --- Status bar, timers, dialogs --------------------------------------
  TStatusBar Status{"Status"};
  TTimer Timer3{"Timer3", 400};
  TTimer Timer5{"Timer5", 300};
  TFileDialog OpenDialog1{"OpenDialog1", TFileDialog::Mode::open,
                          "all files   *.*|*.*|hex files    *.hex|*.hex|configuration file   "
                          "*.cfg|*.cfg|graph files *.grf|*.grf",
                          2};
  TFileDialog SaveDialog1{"SaveDialog1", TFileDialog::Mode::save,
                          "all files *.*|*.*|configuration file *.cfg|*.cfg|graphic file "
                          "*.grf|*.grf",
                          1};

 private:
  // The wiring table takes the handlers' addresses; the events run them.
  friend const std::vector<WiringRow>& FormWiring();

  // --- The 49 handlers --------------------------------------------------
  // Window (form.cpp)
  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void ComboBox1KeyDown(TObject* Sender, std::uint16_t& Key, unsigned Shift);
  void TabbedNotebook1Click(TObject* Sender);
  // Entry filters (form_entry.cpp)
  void KeyPress(TObject* Sender, char& Key);
  void Hex_char_filter(TObject* Sender, char& Key);
  void TDR_adrChange(TObject* Sender);
  void max255Exit(TObject* Sender);
  // Port menu (form_port.cpp)
  void com11Click(TObject* Sender);
  // Logger clock, state, configuration (form_logger.cpp)
  void ReadDataTime2Click(TObject* Sender);
  void SetDataTime2Click(TObject* Sender);
  void read_infoClick(TObject* Sender);
  void memoryChange(TObject* Sender);
  void read_dl_cfgClick(TObject* Sender);
  void send_dl_cfgClick(TObject* Sender);
  void start_dlClick(TObject* Sender);
  void stop_dlClick(TObject* Sender);
  void sS1Click(TObject* Sender);
  void sS2Click(TObject* Sender);
  void sS3Click(TObject* Sender);
  void sS4Click(TObject* Sender);
  void sS5Click(TObject* Sender);
  void cS1Click(TObject* Sender);
  void cS2Click(TObject* Sender);
  void cS3Click(TObject* Sender);
  void cS4Click(TObject* Sender);
  void cS5Click(TObject* Sender);
  // Flash readout and the measurement file (form_flash.cpp)
  void read_flashClick(TObject* Sender);
  void switch_mois_epsClick(TObject* Sender);
  // Devices on the bus (form_bus.cpp)
  void Button20Click(TObject* Sender);
  void Timer3Timer(TObject* Sender);
  void ComboBox1Change(TObject* Sender);
  void search1wire1Click(TObject* Sender);
  void Button19Click(TObject* Sender);
  void version1Click(TObject* Sender);
  void ChannelCFG1Click(TObject* Sender);
  // Probe service commands (form_probe.cpp)
  void read_allClick(TObject* Sender);
  void send_all_Click(TObject* Sender);
  void Button1Click(TObject* Sender);
  void power_on_offClick(TObject* Sender);
  void Button8Click(TObject* Sender);
  void Button22Click(TObject* Sender);
  void Button6Click(TObject* Sender);
  void Button55Click(TObject* Sender);
  void Button7Click(TObject* Sender);
  // Configuration files (form_files.cpp)
  void SaveAs1Click(TObject* Sender);
  void OpenCFG1Click(TObject* Sender);
  // Bootloader (form_firmware.cpp)
  void Downloadsoftware1Click(TObject* Sender);
  void Readbotloaderversion1Click(TObject* Sender);
  // The port menu's found ports and "Other..." (form_ports_found.cpp)
  void FoundPortClick(TObject* Sender);
  void OtherPortClick(TObject* Sender);

  // --- Exchanges shared by every area (form_exchange.cpp) ---------------
  // A frame for the current device address.
  devlink::TCommandFrame Frame(std::string_view letters, std::string_view payload = {}) const;
  // Clears both buffers, writes, shows "Send Bytes:%d".
  void PlainSend(std::span<const std::uint8_t> bytes);
  void PlainSend(const devlink::TCommandFrame& frame) { PlainSend(frame.Bytes()); }
  // Reads up to into.size() bytes, shows "Read Bytes:%d", returns the count.
  std::uint32_t ReadReply(std::span<std::uint8_t> into);
  // "Send Bytes:%d" and "Read Bytes:%d" of an exchange run elsewhere.
  void ShowSent(std::uint32_t sent);
  void ShowReceived(std::uint32_t received);
  void ShowCounts(const devlink::TExchangeCounts& counts);
  // Arms Timer3 for a deferred read of `expected` bytes after `delay_ms`.
  void StartDeferredRead(std::uint32_t expected, unsigned delay_ms);
  void ShowMessage(const std::string& text) { services_.ShowMessage(text); }
  // The box of an exchange's outcome (app/outcome_text.h); none for ok.
  void ShowOutcome(devlink::Outcome outcome);
  void Progress(const std::string& event, long value, long max, const std::string& pace = {}) {
    if (OnProgress) OnProgress(event, value, max, pace);
  }
  void Register(TObject& control);
  // Binds every event of the wiring table (form_wiring.cpp).
  void Wire();
  void Bind(const EventSource& source, const FormHandler& handler);
  void WriteGridCaptions();
  // Opens the port named `port_name` ("com5", or a device path); when it
  // does not open, tells why (app/port_messages.h) and the link stays
  // closed.
  bool OpenPort(const std::string& port_name, const port::ReadTimeouts& timeouts);
  // A choice of the port menu: check mark, close, open with the menu's
  // time-outs, the cause told when it does not open.
  void ChoosePort(TMenuItem& item, const std::string& port_name);
  // "Other..." at the end of the port menu, known by name.
  void AddOtherPortItem();
  TNotifyEvent RunsThroughEvents(void (TForm1::*handler)(TObject*));
  // Runs one event (a click, a key, a timer): an error that escapes the
  // handler is shown in the standard error box and ends only that event.
  void RunEvent(const std::function<void()>& event);
  // What a menu item opens: com1 to com8 their name COM1 to COM8 (the ports
  // folder maps it), a found port or "Other..." its device path.
  std::string PortOfItem(const TMenuItem& item) const;

  // --- The port's state (form_port_state.cpp) ---------------------------
  // A port that is not open (or whose line is gone) is told, with why.
  void TellPortNotOpen();
  // After a change of port or a failed open: nothing of the device before
  // is shown, as after a search that nobody answered.
  void ForgetDevice();

  // --- Logger area (form_logger.cpp, form_flash.cpp) --------------------
  // A read of the logger's records: its counts shown and its record put
  // into the controls; without a record nothing else changes (the caller
  // shows the box of its outcome).
  void TakeLoggerState(const logger::TLoggerStateRead& read);
  void TakeLoggerConfig(const logger::TLoggerConfigRead& read);
  // The state, the clock reading and the configuration back at start-up.
  void ClearLoggerRecords();
  // The readout's counts into the status bar, its progress into the gauge,
  // ReadRate and Label20, and the stop asked of the window services. The
  // pace counts from `started_us` towards `expected_blocks`.
  logger::TReadoutHooks ReadoutHooks(std::size_t expected_blocks, std::int64_t started_us);
  // The "DS" frame from the controls; throws the conversion error of a bad
  // cell, nullopt after a range message.
  std::optional<devlink::TCommandFrame> EncodeLoggerConfig();

  // --- Bus area (form_bus.cpp) ------------------------------------------
  // A search's entries into the device list; the last one's address made
  // current and its records read.
  void ShowSearch(const bus::TDeviceSearch& search);
  // "RE", "DR", "DI" from the current device, then item 0 of memory.
  void ReadDeviceRecords();
  // Nothing of the last device shown: its records and its sensors back at
  // start-up (a search that nobody answered).
  void ClearDeviceRecords();
  // The codes of a one-wire search into onewire, and the fragments of the
  // temperature and pressure sensors into the lists of their assignments.
  void ListSensorCodes(const std::vector<std::string>& codes);
  // A short text readout: plain send, Timer3 armed with the command's reply
  // length and delay, and what arrived meanwhile dropped.
  void RequestReadout(std::string_view letters);

  // --- Probe area (form_probe.cpp) --------------------------------------
  // As TakeLoggerState, for the probe's record.
  void TakeProbeRecord(const probe::TProbeRead& read);
  // The record's cells and boxes back at start-up.
  void ClearProbeRecord();
  // The record into the controls, or "Memory error - try later" without one.
  void ShowProbeRecord(const std::optional<probe::TProbeConfigImage>& image);
  // The probe record from the controls; throws the
  // conversion error of a bad cell, nullopt after a range message.
  std::optional<probe::TProbeConfigImage> EncodeProbeImage();

  // --- Files and firmware area (form_files.cpp, form_firmware.cpp) -----
  // Runs `dialog` from the current folder with the choice's proposed name
  // and filter entry; on a choice shows the name in status panel 2, makes the chosen
  // file's folder the current folder and returns the file's full path.
  std::optional<std::string> ChooseFile(TFileDialog& dialog, const FileChoice& choice);
  // The download's counts and line number into the status bar and Label20.
  firmware::TDownloadHooks DownloadHooks();

  WindowServices& services_;
  port::Clock& clock_;
  FormOptions options_;
  devlink::TDeviceLink link_;
  std::string port_name_;
  std::vector<TObject*> controls_;
  std::map<std::string, TObject*, std::less<>> by_name_;
  TObject* active_control_ = nullptr;
  int event_depth_ = 0;
  // The window's own events, bound from the wiring table like the controls'.
  TNotifyEvent on_create_;
  TNotifyEvent on_destroy_;

  std::vector<FoundPortItem> found_ports_;
  unsigned long found_generation_ = 0;
  std::string other_device_;
  std::optional<PortChoice> last_port_choice_;
  std::string port_device_;

  bus::TDeferredReply deferred_;
  logger::TLoggerConfigImage logger_config_;
  std::vector<logger::TRecordedSeries> series_;
  std::string last_measurement_file_;
  std::optional<logger::TReadoutResult> last_readout_;
  std::optional<ArchiveSync> last_sync_;
  LoggerHoldings holdings_;
};

}  // namespace app
