// The window "Data Logger 1.1" drawn with Qt Widgets over the window model
// TForm1. The model is the only state: after every event the widgets show
// it again, and the operator's actions become the model's events (clicks,
// key-presses through the key-press filters, key-downs, exits, picks,
// ticks, cell edits). The model's timers run on Qt's event loop, between
// handlers or inside a modal box, never inside a running handler.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QEventLoop>
#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>

#include "app/form.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QTabWidget;
class QTimer;
class QWidget;

namespace gui {

class FormView final : public QMainWindow {
 public:
  FormView(app::TForm1& form, app::WindowServices& services, QWidget* parent = nullptr);
  ~FormView() override;
  FormView(const FormView&) = delete;
  FormView& operator=(const FormView&) = delete;

  app::TForm1& Form() { return form_; }

  // Runs one event on the model (a click, a key, a timer), then shows the
  // model and restarts the timers it armed. While a handler runs (outside
  // a modal box it opened) further events are dropped.
  void Run(const std::function<void()>& event);
  // Shows the window, then runs FormCreate on it, so that a box of the
  // start-up (the port that did not open) stands over the window.
  void Start();
  bool HandlerRunning() const { return running_ > 0; }
  // Every widget from the model.
  void Refresh();
  // Paints `control` and the gauge now, in the middle of a long handler:
  // paint and timer events are handled, input waits (but Esc and Cancel
  // ask the stop), and a timer that comes due waits until the handler has
  // ended.
  void RepaintNow(const app::TObject& control);

  // The stop of a running readout, asked by the operator (Cancel, Esc, a
  // confirmed close) or by a signal; cleared when the next event starts.
  void RequestStop() { stop_requested_ = true; }
  // Asked by the window services between two blocks of a readout: handles
  // pending events, of the input only the stop (Cancel, Esc) and the
  // window's close; true once a stop was asked.
  bool PollStop();
  // A button of another window that asks the stop of the running handler
  // (the sync's Cancel): its clicks pass while the handler polls, and while
  // it is shown the window's close asks to stop, as during a readout.
  void AddStopButton(QWidget* button);

  // Held while a handler shows a modal box: the window shows the model,
  // and the model's timers may fire inside the box.
  class ModalScope {
   public:
    explicit ModalScope(FormView* view);
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

   private:
    FormView* view_;
    int saved_running_ = 0;
  };

  // The service area (service page, the menus "File", "Read", "Tarvik",
  // "AUX IN", the hidden labels and channel lists) for service staff; the
  // chord toggles it.
  static QKeySequence ServiceChord();
  // File > Quit; during a readout it asks first, as closing the window does.
  static QKeySequence QuitKey();
  void SetServiceAreaShown(bool shown);
  bool ServiceAreaShown() const { return service_shown_; }

  // What shows the control `name`: its widget, menu action or Qt timer;
  // nullptr for the file dialogs, which exist only while they run.
  QObject* Widget(const std::string& name) const;
  // The controls that Tab goes round on the page shown, in the layout's
  // order: group by group, in each left to right and top to bottom; hidden
  // and disabled ones are passed over.
  std::vector<QWidget*> TabCycle() const;
  // Runs after every refresh of the widgets (after each event).
  void OnRefresh(std::function<void()> refresh) { refreshers_.push_back(std::move(refresh)); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Tab and Shift+Tab from any control go round TabCycle(); grids and
  // lists pass them on like any other control.
  bool focusNextPrevChild(bool next) override;

 private:
  struct ModelTimer;
  class ControlEvents;
  class ReadoutInput;

  // Building the window (form_view_layout.cpp).
  QWidget* BuildMainPanel();
  QWidget* BuildServicePage();
  void BuildMenus();
  // An action for a model menu item, before `before` (nullptr: at the end).
  QAction* BindMenuItem(QMenu* menu, app::TMenuItem& item, QAction* before);
  void BuildStatusBar();
  // The port menu (form_view_ports.cpp): com1 to com8 saying where each
  // name points, the ports found on the machine, "Other...".
  void BuildPortMenu(QMenu* menu);
  void ShowWherePortsPoint();
  void SyncFoundPorts(QMenu* menu);

  // One widget per model control, kept in step with it (form_view_bind.cpp).
  QWidget* Bind(app::TButton& button);
  QWidget* Bind(app::TLabel& label);
  QWidget* Bind(app::TEdit& edit);
  QWidget* Bind(app::TComboBox& combo);
  QWidget* Bind(app::TCheckListBox& list);
  QWidget* Bind(app::TStringGrid& grid);
  QWidget* Bind(app::TSpinEdit& spin);
  QWidget* Bind(app::TGauge& gauge);
  // The readout's Cancel: shown while a readout runs, a click asks the stop.
  QWidget* BindStop(app::TButton& button);
  void Register(app::TObject& control, QObject* object, std::function<void()> refresh);
  void BindTimers();
  bool Shown(const app::TObject& control) const { return control.Visible || service_shown_; }
  // A menu entry shows where it and every menu above it do.
  bool Shown(const app::TMenuItem& item) const;

  void SyncTimers();
  void TimerDue(ModelTimer& timer);
  void FirePendingTimers();
  // The model's window size as the window's minimum, or the size its
  // groups need where that is more.
  void ApplyWindowSize();
  // The upper part of the main panel grows only as far as its lists and
  // grid do; beyond, the room goes above and below it.
  void CapTopBlock();
  void FocusLater(app::TObject* control);
  // Handles pending events of `flags` inside a running handler, with the
  // input of a readout filtered (ReadoutInput).
  void ProcessEventsInHandler(QEventLoop::ProcessEventsFlags flags);
  // The question before a close stops a running readout; true for Yes.
  bool AskToStopReadout();
  bool IsStopButton(const QObject* target) const;
  // A stop is offered: the readout's Cancel or another stop button shown.
  bool StopOffered() const;

  app::TForm1& form_;
  app::WindowServices& services_;
  int running_ = 0;
  int modal_depth_ = 0;
  bool stop_requested_ = false;
  bool asking_ = false;           // the close question is open: its input passes
  bool close_after_run_ = false;  // a close waits for the readout's end
  QWidget* stop_button_ = nullptr;
  std::vector<QPointer<QWidget>> other_stop_buttons_;
  bool service_shown_ = false;
  int frame_width_;
  int frame_height_;
  QTabWidget* notebook_ = nullptr;
  QWidget* top_block_ = nullptr;  // the channels and the devices' groups
  // Model names in the order Tab visits them, one list per notebook page.
  std::vector<std::vector<std::string>> tab_order_;
  std::map<std::string, QObject*> widgets_;
  std::vector<std::function<void()>> refreshers_;
  std::vector<std::unique_ptr<ModelTimer>> timers_;
  QActionGroup* port_group_ = nullptr;
  QAction* found_none_ = nullptr;  // "no serial port found"
  QAction* found_end_ = nullptr;   // the separator before "Other..."
  std::vector<QAction*> found_actions_;
  unsigned long found_generation_shown_ = 0;
};

}  // namespace gui
