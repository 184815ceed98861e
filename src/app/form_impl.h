// The private side of TForm1: the window's state (the device link and its
// buffers, the registry of controls, what the last exchanges kept) and the
// helpers its handlers share. Only the form_*.cpp files include it.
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
#include "app/form.h"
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

struct TForm1::Impl {
  Impl(TForm1& form, WindowServices& services, port::Clock& clock,
       std::unique_ptr<port::SerialPort> serial, FormOptions options);

  TForm1& form_;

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
    if (form_.OnProgress) form_.OnProgress(event, value, max, pace);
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
  void ShowSearch(const bus::TDeviceSearch& found);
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
