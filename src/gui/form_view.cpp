#include "gui/form_view.h"

#include <algorithm>
#include <exception>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

static void InitResources() { Q_INIT_RESOURCE(datalogger); }

namespace gui {
namespace {

constexpr const char* kStopReadoutQuestion = "A readout is running. Stop it and close the window?";
// How often the idle window looks at the port's line.
constexpr int kPortWatchMs = 250;

}  // namespace

// A model timer and the Qt timer that runs it.
struct FormView::ModelTimer {
  app::TTimer* model;
  QTimer* qt;
  unsigned long generation;
  bool pending = false;  // came due while a handler ran
};

FormView::FormView(app::TForm1& form, app::WindowServices& services, QWidget* parent)
    : QMainWindow(parent),
      form_(form),
      services_(services),
      frame_width_(form.Width - form.ClientWidth),
      frame_height_(form.Height - form.ClientHeight) {
  InitResources();
  // A compact face: the window carries many controls at its smallest size.
  QFont face = font();
  face.setPointSizeF(8);
  setFont(face);
  setWindowTitle(QString::fromLatin1(form_.Caption));
  setWindowIcon(QIcon(QStringLiteral(":/datalogger.svg")));

  notebook_ = new QTabWidget(this);
  notebook_->setDocumentMode(true);
  notebook_->addTab(BuildMainPanel(), tr("Data logger"));
  notebook_->addTab(BuildServicePage(), QString());
  // Clicking the tab of the service page is the notebook's click event.
  connect(notebook_, &QTabWidget::tabBarClicked, this, [this](int index) {
    if (index == 1 && form_.TabbedNotebook1.OnClick)
      Run([this] { form_.TabbedNotebook1.OnClick(&form_.TabbedNotebook1); });
  });
  Register(form_.TabbedNotebook1, notebook_, [this] {
    const auto& pages = form_.TabbedNotebook1.Pages;
    const QString page = QString::fromLatin1(pages.empty() ? std::string() : pages.front());
    if (notebook_->tabText(1) != page) notebook_->setTabText(1, page);
    const bool shown = Shown(form_.TabbedNotebook1);
    notebook_->setTabVisible(1, shown);
    notebook_->tabBar()->setVisible(shown);
    if (!shown) notebook_->setCurrentIndex(0);
  });
  setCentralWidget(notebook_);
  BuildMenus();
  BuildStatusBar();
  BindTimers();

  // The port field follows the line while the window is idle too: a
  // device unplugged or a far side closed shows at once, not at the next
  // request.
  auto* port_watch = new QTimer(this);
  port_watch->setObjectName(QStringLiteral("PortWatch"));
  connect(port_watch, &QTimer::timeout, this, [this] {
    if (running_ == 0 && form_.WatchPort()) Refresh();
  });
  port_watch->start(kPortWatchMs);

  auto* chord = new QShortcut(ServiceChord(), this);
  chord->setContext(Qt::ApplicationShortcut);
  connect(chord, &QShortcut::activated, this, [this] { SetServiceAreaShown(!service_shown_); });

  // Long handlers report their progress; the gauge shows it at once.
  form_.OnProgress = [this](const std::string&, long, long, const std::string&) {
    RepaintNow(form_.BarProgress);
  };
  Refresh();
  resize(minimumSize());
}

FormView::~FormView() { form_.OnProgress = nullptr; }

QKeySequence FormView::ServiceChord() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12); }

QKeySequence FormView::QuitKey() { return QKeySequence(Qt::CTRL | Qt::Key_Q); }

// The input while a readout polls for its stop: Esc asks it, Ctrl+Q closes
// the window (which asks first), a click reaches the Cancel button only,
// and every other key, click, wheel turn,
// shortcut or drop is dropped. The window's own events (paint, close,
// timers) pass.
class FormView::ReadoutInput final : public QObject {
 public:
  explicit ReadoutInput(FormView& view) : view_(view) {}

  bool eventFilter(QObject* target, QEvent* event) override {
    if (view_.asking_) return false;  // the close question is modal by itself
    switch (event->type()) {
      case QEvent::ShortcutOverride:
        // Taken as a key, so that no shortcut fires; the key-press follows.
        event->accept();
        return true;
      case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape)
          view_.RequestStop();
        else if (QKeySequence(key->keyCombination()) == QuitKey())
          view_.close();
        return true;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
        // The window hands the mouse on to the widget under it.
        return target->isWidgetType() && !view_.IsStopButton(target);
      case QEvent::Shortcut:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::InputMethod:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletMove:
      case QEvent::TabletRelease: return true;
      default: return false;
    }
  }

 private:
  FormView& view_;
};

void FormView::Run(const std::function<void()>& event) {
  if (running_ > 0) return;
  app::TObject* const focus_before = form_.ActiveControl();
  stop_requested_ = false;
  ++running_;
  try {
    event();
  } catch (const std::exception& error) {
    // An error the handler left: the standard error box, and the program
    // goes on with the next event.
    services_.ShowError(error.what());
  }
  --running_;
  Refresh();
  SyncTimers();
  if (form_.ActiveControl() != focus_before) FocusLater(form_.ActiveControl());
  // The close asked during a readout, once the readout and its box are over.
  if (close_after_run_ && modal_depth_ == 0) {
    close_after_run_ = false;
    close();
    return;
  }
  FirePendingTimers();
}

void FormView::Start() {
  show();
  QTimer::singleShot(0, this, [this] { Run([this] { form_.Create(); }); });
}

bool FormView::PollStop() {
  ProcessEventsInHandler(QEventLoop::AllEvents);
  return stop_requested_;
}

void FormView::AddStopButton(QWidget* button) {
  std::erase_if(other_stop_buttons_, [](const QPointer<QWidget>& gone) { return gone.isNull(); });
  other_stop_buttons_.emplace_back(button);
}

bool FormView::IsStopButton(const QObject* target) const {
  if (target == stop_button_) return true;
  return std::any_of(other_stop_buttons_.begin(), other_stop_buttons_.end(),
                     [target](const QPointer<QWidget>& button) { return button == target; });
}

bool FormView::StopOffered() const {
  if (form_.CancelRead.Visible) return true;
  return std::any_of(other_stop_buttons_.begin(), other_stop_buttons_.end(),
                     [](const QPointer<QWidget>& button) { return button && button->isVisible(); });
}

bool FormView::AskToStopReadout() {
  asking_ = true;
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(app::kApplicationTitle),
                  QString::fromUtf8(kStopReadoutQuestion), QMessageBox::Yes | QMessageBox::No,
                  this);
  // Enter goes on with the readout: stopping it takes a choice.
  box.setDefaultButton(QMessageBox::No);
  const bool yes = box.exec() == QMessageBox::Yes;
  asking_ = false;
  return yes;
}

void FormView::Refresh() {
  for (const auto& refresh : refreshers_) refresh();
  ApplyWindowSize();
  CapTopBlock();
}

void FormView::CapTopBlock() {
  // The channel lists share one row, beside the grid below them.
  int growth = 0;
  for (const char* name : {"CH1", "DLparameters"})
    if (auto* widget = qobject_cast<QWidget*>(Widget(name)))
      growth += widget->maximumHeight() - widget->minimumHeight();
  const int most = top_block_->minimumSizeHint().height() + growth;
  if (top_block_->maximumHeight() != most) top_block_->setMaximumHeight(most);
}

void FormView::RepaintNow(const app::TObject& control) {
  Refresh();
  for (const std::string& name : {control.Name(), form_.BarProgress.Name()})
    if (auto* widget = qobject_cast<QWidget*>(Widget(name)); widget && widget->isVisible())
      widget->repaint();
  ProcessEventsInHandler(QEventLoop::ExcludeUserInputEvents);
}

void FormView::ProcessEventsInHandler(QEventLoop::ProcessEventsFlags flags) {
  // Input sent straight to a widget (not queued by the window system) is
  // filtered as well.
  ReadoutInput input(*this);
  QCoreApplication::instance()->installEventFilter(&input);
  QCoreApplication::processEvents(flags);
  QCoreApplication::instance()->removeEventFilter(&input);
}

FormView::ModalScope::ModalScope(FormView* view) : view_(view) {
  if (view_ == nullptr) return;
  view_->Refresh();
  view_->SyncTimers();
  saved_running_ = view_->running_;
  view_->running_ = 0;
  ++view_->modal_depth_;
}

FormView::ModalScope::~ModalScope() {
  if (view_ == nullptr) return;
  view_->running_ = saved_running_;
  --view_->modal_depth_;
}

void FormView::SetServiceAreaShown(bool shown) {
  service_shown_ = shown;
  Refresh();
}

std::vector<QWidget*> FormView::TabCycle() const {
  std::vector<QWidget*> cycle;
  const auto page = static_cast<std::size_t>(notebook_->currentIndex());
  if (page >= tab_order_.size()) return cycle;
  for (const std::string& name : tab_order_[page]) {
    auto* widget = qobject_cast<QWidget*>(Widget(name));
    if (widget != nullptr && widget->isVisible() && widget->isEnabled()) cycle.push_back(widget);
  }
  return cycle;
}

bool FormView::focusNextPrevChild(bool next) {
  const std::vector<QWidget*> cycle = TabCycle();
  if (cycle.empty()) return QMainWindow::focusNextPrevChild(next);
  // The control that holds the focus, or holds the part of it that has it
  // (a combo box's field, a grid's cell editor).
  auto at = cycle.end();
  for (QWidget* focus = QApplication::focusWidget(); focus != nullptr && at == cycle.end();
       focus = focus->parentWidget())
    at = std::find(cycle.begin(), cycle.end(), focus);
  QWidget* target = nullptr;
  if (at == cycle.end())
    target = next ? cycle.front() : cycle.back();
  else if (next)
    target = at + 1 == cycle.end() ? cycle.front() : *(at + 1);
  else
    target = at == cycle.begin() ? cycle.back() : *(at - 1);
  target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

bool FormView::Shown(const app::TMenuItem& item) const {
  for (const app::TMenuItem* level = &item; level != nullptr; level = level->Parent)
    if (!Shown(static_cast<const app::TObject&>(*level))) return false;
  return true;
}

QObject* FormView::Widget(const std::string& name) const {
  auto it = widgets_.find(name);
  return it == widgets_.end() ? nullptr : it->second;
}

void FormView::closeEvent(QCloseEvent* event) {
  // The window closes between handlers only; a readout is stopped first,
  // after a question, and the window closes at its end.
  if (running_ > 0) {
    event->ignore();
    if (StopOffered() && !close_after_run_ && AskToStopReadout()) {
      RequestStop();
      close_after_run_ = true;
    }
    return;
  }
  QMainWindow::closeEvent(event);
}

void FormView::Register(app::TObject& control, QObject* object, std::function<void()> refresh) {
  widgets_[control.Name()] = object;
  if (auto* widget = qobject_cast<QWidget*>(object)) {
    widget->setObjectName(QString::fromLatin1(control.Name()));
    widget->setToolTip(QString::fromLatin1(control.Hint));
  }
  refreshers_.push_back(std::move(refresh));
}

void FormView::BindTimers() {
  for (app::TObject* control : form_.Controls()) {
    auto* timer = dynamic_cast<app::TTimer*>(control);
    if (timer == nullptr) continue;
    auto* qt = new QTimer(this);
    qt->setObjectName(QString::fromLatin1(timer->Name()));
    qt->setTimerType(Qt::PreciseTimer);
    auto& entry = timers_.emplace_back(
        std::make_unique<ModelTimer>(ModelTimer{timer, qt, timer->Generation() - 1}));
    connect(qt, &QTimer::timeout, this, [this, t = entry.get()] { TimerDue(*t); });
    widgets_[timer->Name()] = qt;
  }
  SyncTimers();
}

void FormView::SyncTimers() {
  for (auto& timer : timers_) {
    if (timer->model->Generation() == timer->generation) continue;
    timer->generation = timer->model->Generation();
    timer->pending = false;
    if (timer->model->Enabled())
      timer->qt->start(static_cast<int>(timer->model->Interval()));
    else
      timer->qt->stop();
  }
}

void FormView::TimerDue(ModelTimer& timer) {
  if (running_ > 0) {
    timer.pending = true;
    return;
  }
  Run([this, &timer] { form_.FireTimer(*timer.model); });
}

void FormView::FirePendingTimers() {
  if (running_ > 0) return;
  for (auto& timer : timers_) {
    if (!timer->pending) continue;
    timer->pending = false;
    if (timer->model->Enabled()) TimerDue(*timer);
  }
}

void FormView::ApplyWindowSize() {
  const int menu_height = menuBar()->sizeHint().height();
  // The notebook's tabs (shown with the service area) come on top of the
  // client area rather than out of the main panel.
  QTabBar* tabs = notebook_->tabBar();
  const int tab_height = tabs->isVisibleTo(notebook_) ? tabs->sizeHint().height() : 0;
  // The model's size is the smallest the window gets; larger, the grids
  // and lists take the room.
  QSize size(form_.Width - frame_width_, form_.Height - frame_height_ + menu_height + tab_height);
  // Where the main panel's groups need more than that leaves them (the
  // service area's labels take room too), the window grows by as much.
  if (isVisible()) {
    QWidget* panel = notebook_->widget(0);
    // The layouts take in what a refresh showed or hid (the service
    // area's labels) when they come to it; the groups' own first, then the
    // panel's, which measures the groups.
    for (QGroupBox* group : panel->findChildren<QGroupBox*>()) group->layout()->activate();
    top_block_->layout()->activate();
    panel->layout()->activate();
    const int around_panel = menu_height + tab_height + statusBar()->sizeHint().height();
    size = size.expandedTo(panel->minimumSizeHint() + QSize(0, around_panel));
  }
  if (minimumSize() != size) setMinimumSize(size);
}

void FormView::FocusLater(app::TObject* control) {
  if (control == nullptr) return;
  auto* widget = qobject_cast<QWidget*>(Widget(control->Name()));
  if (widget == nullptr) return;
  // After the focus change under way (an exit event) has ended.
  QTimer::singleShot(0, widget, [widget] { widget->setFocus(Qt::OtherFocusReason); });
}

}  // namespace gui
