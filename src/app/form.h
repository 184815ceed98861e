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
// into the archive in form_archive.cpp. This header is what the view, the
// script runner and the subcommands see: the controls, the handlers the
// wiring table binds, and a small public face; the state and the helpers
// the handlers share are TForm1::Impl (app/form_impl.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/archive_sync.h"
#include "app/controls.h"
#include "app/form_wiring.h"
#include "app/port_state.h"
#include "app/window_services.h"
#include "app/window_texts.h"
#include "bus/deferred_reply.h"
#include "link/device_link.h"
#include "logger/flash_readout.h"
#include "logger/logger_config_image.h"
#include "logger/recorded_series.h"
#include "port/clock.h"
#include "port/port_discovery.h"
#include "port/port_names.h"
#include "port/serial_port.h"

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
  // The station file whose first station the window's sync notes in the
  // archive, as `collect` does; "" for none.
  std::string station_file;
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
  const std::vector<TObject*>& Controls() const;

  // Fires Timer3 if it is enabled (whoever runs the event loop calls this
  // when its interval has passed, between handlers or inside a modal box).
  void FireTimer(TTimer& timer);
  // The input focus moves to `control` (for "leave" the front-end raises
  // OnExit of the control that had it).
  TObject* ActiveControl() const;
  void SetFocus(TObject* control);

  devlink::TDeviceLink& Link();
  // The port as the window names it: "com5" at start-up, the port menu's
  // "com1" to "com8", or the device given for start-up.
  const std::string& PortName() const;
  const bus::TDeferredReply& DeferredReply() const;
  const std::vector<logger::TRecordedSeries>& RecordedSeries() const;
  const logger::TLoggerConfigImage& LoggerConfigImage() const;
  // The measurement file of the last readout that created one ("" if none),
  // in the current folder under the name it has after the readout (NAME,
  // STEM_incomplete.txt, or NAME.part when it could not be renamed): NAME
  // exactly when it holds every record the readout could read.
  const std::string& LastMeasurementFile() const;
  // The outcome of the last readout, reset by its click: nullopt when it
  // ended before the device was asked anything (no series, no file).
  const std::optional<logger::TReadoutResult>& LastReadout() const;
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
  const std::vector<FoundPortItem>& FoundPorts() const;
  unsigned long FoundPortsGeneration() const;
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
  const std::optional<PortChoice>& LastPortChoice() const;
  // The device path last opened or tried ("" before start-up).
  const std::string& PortDevice() const;
  const port::PortNameMap& PortNames() const;

  // --- The port's state (form_port_state.cpp) ---------------------------
  // What the status bar's port field shows, after every open, close and
  // line loss.
  PortStatus CurrentPortStatus() const;
  // Looks at the open port between events for a hang-up or an error, so
  // that the port field says "line lost" while the window is idle; true
  // when the state changed.
  bool WatchPort();

  // --- The archive (form_archive.cpp), beyond the 49 handlers ----------
  const std::string& ArchiveLocation() const;
  // Makes `location` the archive that the menu "Archive" syncs into and
  // lists from now on, once it opens for writing (a new file is made);
  // else keeps the one in use and gives the archive's message.
  std::optional<std::string> OpenArchive(const std::string& location);
  // The station file the sync notes from now on ("" none).
  const std::string& StationFile() const;
  void SetStationFile(const std::string& path);
  // Syncs the logger at the current address (the one TDR_adr sets), or
  // every logger the bus search finds, into the archive: every series each
  // lists. The stop is asked of the window services between two blocks;
  // the link keeps the current address.
  void SyncArchive(SyncScope scope, const SyncWatch& watch);
  // The last sync of this run; nullopt before one.
  const std::optional<ArchiveSync>& LastSync() const;
  // What the syncs of this run tell of the series the loggers still hold.
  const LoggerHoldings& Holdings() const;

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
  // The form's state and the helpers of its handlers (app/form_impl.h,
  // used by the form_*.cpp files alone).
  struct Impl;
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

  std::unique_ptr<Impl> impl_;
};

}  // namespace app
