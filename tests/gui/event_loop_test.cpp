// The window on Qt's event loop with its real services: Timer3 fires
// between handlers and inside a modal box, never inside a running handler;
// a long handler keeps painting while input waits; the boxes and dialogs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "gui/form_view.h"
#include "gui/qt_services.h"
#include "port/memory_port.h"
#include "sim/sim_bus.h"
#include "support/form_fixture.h"
#include "support/temp_dir.h"

namespace {

// Joins the form's model, its view and the Qt services over an in-memory line, and lets tests
// enter the model through the view's Run. A modal box blocks its caller but runs an event loop of
// its own, so AnswerBox must be called before the call that opens the box; its polling timer then
// answers from inside that loop. Timer3's handler is replaced by a counter that disarms itself, so
// `fired` tells how often and when the event got through. The view is detached from the services
// before the members are destroyed.
struct QtWindow {
  QtWindow() {
    bus.AddDevice(254, "T12345FE");
    app::FormOptions options;
    options.startup_device = testing_support::kTestDevice;
    form = std::make_unique<app::TForm1>(
        services, clock,
        std::make_unique<port::MemoryPort>(line, &bus, testing_support::kTestDevice), options);
    view = std::make_unique<gui::FormView>(*form, services);
    services.SetView(view.get());
    view->Run([this] { form->Create(); });
    view->show();
    // The probe timer: counts its events and stops, as Timer3's users do.
    form->Timer3.OnTimer = [this](app::TObject*) {
      ++fired;
      form->Timer3.SetEnabled(false);
    };
  }
  ~QtWindow() { services.SetView(nullptr); }

  // Answers the next modal box with `answer` once `ready` holds.
  void AnswerBox(
      std::function<void(QWidget*)> answer, std::function<bool()> ready = [] { return true; }) {
    // The view owns the timer, so it goes with the window even if no box ever opens.
    auto* poll = new QTimer(view.get());
    // The functions are copied because AnswerBox returns before the box opens. What they capture
    // by reference must still live at that time.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, ready] {
      QWidget* box = QApplication::activeModalWidget();
      if (box == nullptr || !ready()) return;
      answer(box);
      // This runs inside the timer's own signal, so the deletion has to wait for the event loop.
      poll->deleteLater();
    });
    poll->start(5);
  }
  void ArmTimer(unsigned ms) {
    // Armed inside Run, so that the QTimer behind the control takes over the new state as well.
    view->Run([&] {
      form->Timer3.SetInterval(ms);
      form->Timer3.SetEnabled(true);
    });
  }

  // The members go in reverse order: the view first, then the form it draws, then the services,
  // line and clock the form was built on.
  port::VirtualClock clock;
  port::MemoryLine line{clock};
  sim::SimBus bus;
  gui::QtServices services;
  std::unique_ptr<app::TForm1> form;
  std::unique_ptr<gui::FormView> view;
  int fired = 0;
};

// Goes through QDialog, where accept is public; QFileDialog declares its own as protected.
void Accept(QWidget* box) { static_cast<QDialog*>(box)->accept(); }

TEST(EventLoop, Timer3FiresOnQtsLoopOncePerArming) {
  QtWindow w;
  w.ArmTimer(5);
  EXPECT_TRUE(qobject_cast<QTimer*>(w.view->Widget("Timer3"))->isActive());
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.fired > 0; }, 30'000));
  // A timer of the same interval armed now fires a few times: Timer3 would
  // have had its turns meanwhile.
  QTimer beside;
  int beside_fired = 0;
  QObject::connect(&beside, &QTimer::timeout, [&] { ++beside_fired; });
  beside.start(5);
  EXPECT_TRUE(QTest::qWaitFor([&] { return beside_fired >= 5; }, 30'000));
  EXPECT_EQ(w.fired, 1);
  EXPECT_FALSE(qobject_cast<QTimer*>(w.view->Widget("Timer3"))->isActive());
}

TEST(EventLoop, ALongHandlerPaintsButNeitherTheTimerNorInputReachTheModel) {
  QtWindow w;
  w.ArmTimer(1);
  auto* gauge = qobject_cast<QProgressBar*>(w.view->Widget("BarProgress"));
  auto* start = qobject_cast<QPushButton*>(w.view->Widget("start_dl"));
  std::vector<int> painted;
  int fired_inside = -1;
  w.view->Run([&] {
    for (int block = 1; block <= 3; ++block) {
      // Longer than the timer's 1 ms, so Timer3 is due from the first block on and is held back
      // only by the running handler.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the port's wait
      w.form->BarProgress.Progress = block * 10;
      w.services.Repaint(w.form->BarProgress);
      // Read inside the handler, so the value proves that Repaint brought the gauge up to date
      // before the handler ended.
      painted.push_back(gauge->value());
    }
    QTest::mouseClick(start, Qt::LeftButton);  // the operator clicks meanwhile
    fired_inside = w.fired;
  });
  EXPECT_EQ(painted, (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(fired_inside, 0);
  EXPECT_EQ(w.fired, 1);                                 // right after the handler
  // The handler of start_dl would have put its byte count here, so the initial text shows that it
  // did not run.
  EXPECT_EQ(w.form->Status.Panels[0], " Send Bytes: ");  // the click never reached it
}

TEST(EventLoop, Timer3FiresWhileAMessageBoxIsOpen) {
  QtWindow w;
  QString text, title;
  w.AnswerBox(
      [&](QWidget* box) {
        text = static_cast<QMessageBox*>(box)->text();
        title = box->windowTitle();
        Accept(box);
      },
      [&] { return w.fired > 0; });
  int fired_after_box = -1;
  w.view->Run([&] {
    w.form->Timer3.SetInterval(5);
    w.form->Timer3.SetEnabled(true);
    w.services.ShowMessage(app::msg::kMax255);
    fired_after_box = w.fired;
  });
  EXPECT_EQ(fired_after_box, 1);
  EXPECT_EQ(title, "Data Logger 1.1");
  EXPECT_EQ(text, QString::fromUtf8("przekroczona warto\xC5\x9B\xC4\x87 maksymalna 255."));
  EXPECT_TRUE(text.contains(QChar(0x015B)) && text.contains(QChar(0x0107)));
}

TEST(EventLoop, ConfirmationAndErrorBoxes) {
  QtWindow w;
  QString title;
  w.AnswerBox([&](QWidget* box) {
    title = box->windowTitle();
    // The button itself is clicked, since the box's result depends on which button closed it.
    static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
  });
  EXPECT_TRUE(w.services.Confirm(app::msg::kAreYouSure, "bootloader"));
  EXPECT_EQ(title, "bootloader");
  w.AnswerBox(
      [](QWidget* box) { static_cast<QMessageBox*>(box)->button(QMessageBox::No)->click(); });
  EXPECT_FALSE(w.services.Confirm(app::msg::kAreYouSure, "bootloader"));

  QMessageBox::Icon icon = QMessageBox::NoIcon;
  w.AnswerBox([&](QWidget* box) {
    icon = static_cast<QMessageBox*>(box)->icon();
    title = box->windowTitle();
    Accept(box);
  });
  w.services.ShowError("'x' is not a valid integer value");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(title, "Data Logger 1.1");
}

TEST(EventLoop, FileDialogsOfferTheFiltersFolderAndProposedName) {
  QtWindow w;
  const std::filesystem::path before = std::filesystem::current_path();
  const testing_support::TempDir temp;
  const std::filesystem::path folder = temp.path();
  std::filesystem::create_directories(folder / "sub");
  app::TFileDialog& dialog = w.form->SaveDialog1;
  dialog.InitialDir = folder.string();
  dialog.FileName = "tdr.cfg";
  dialog.FilterIndex = 2;
  QStringList filters;
  QString selected, directory;
  w.AnswerBox([&](QWidget* box) {
    auto* chooser = static_cast<QFileDialog*>(box);
    filters = chooser->nameFilters();
    selected = chooser->selectedNameFilter();
    directory = chooser->directory().absolutePath();
    chooser->selectFile(QString::fromStdString((folder / "sub" / "tdr.cfg").string()));
    static_cast<QDialog*>(chooser)->accept();
  });
  ASSERT_TRUE(w.services.RunFileDialog(dialog));
  EXPECT_EQ(filters.size(), 3);
  EXPECT_EQ(selected, "configuration file *.cfg (*.cfg)");
  EXPECT_EQ(directory, QString::fromStdString(folder.string()));
  EXPECT_EQ(dialog.FileName, (folder / "sub" / "tdr.cfg").string());
  // The folder chosen is the current directory now.
  EXPECT_EQ(std::filesystem::current_path(), folder / "sub");
  std::filesystem::current_path(before);

  w.AnswerBox([](QWidget* box) { static_cast<QDialog*>(box)->reject(); });
  EXPECT_FALSE(w.services.RunFileDialog(w.form->OpenDialog1));
}

}  // namespace
