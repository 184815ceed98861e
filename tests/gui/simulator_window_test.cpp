// The real window on datalogger-sim over a pseudo-terminal: the logger's
// state, a device search run by Timer3 on Qt's event loop, and a flash
// readout that paints the gauge block by block and ends in its box.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "gui/form_view.h"
#include "gui/qt_services.h"
#include "port/clock.h"
#include "port/serial_port_posix.h"
#include "support/e2e.h"

namespace {

using testing_support::SimProcess;
using testing_support::TempDir;

// Records the value the gauge shows each time it paints.
class PaintLog final : public QObject {
 public:
  explicit PaintLog(QProgressBar* bar) : QObject(bar), bar_(bar) { bar->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) values.push_back(bar_->value());
    return false;
  }
  std::vector<int> values;

 private:
  QProgressBar* bar_;
};

struct SimWindow {
  SimWindow() {
    // The readout writes its measurement file into the current folder.
    std::filesystem::current_path(folder.path());
    app::FormOptions options;
    options.startup_device = sim.slave_path();
    form = std::make_unique<app::TForm1>(services, clock, std::make_unique<port::PosixSerialPort>(),
                                         options);
    view = std::make_unique<gui::FormView>(*form, services);
    services.SetView(view.get());
    view->Run([this] { form->Create(); });
    view->show();
    // Every box is read and answered with its default button, as the operator would,
    // but a question in `answer_yes`, which gets Yes.
    QObject::connect(&answer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      boxes.push_back(box->text().toStdString());
      defaults.push_back(box->standardButton(box->defaultButton()));
      if (answer_yes.contains(boxes.back()) && box->button(QMessageBox::Yes) != nullptr)
        box->button(QMessageBox::Yes)->click();
      else
        box->defaultButton() != nullptr ? box->defaultButton()->click() : box->accept();
    });
    answer.start(10);
  }
  ~SimWindow() {
    form->Destroy();
    services.SetView(nullptr);
    std::filesystem::current_path(before);
  }
  template <typename Widget>
  Widget* Get(const std::string& name) {
    auto* widget = qobject_cast<Widget*>(view->Widget(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  void Click(const std::string& name) { QTest::mouseClick(Get<QPushButton>(name), Qt::LeftButton); }
  QStringList Items(const std::string& name) {
    QStringList items;
    auto* combo = Get<QComboBox>(name);
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
  }

  SimProcess sim{DATALOGGER_SIM};
  TempDir folder;
  std::filesystem::path before = std::filesystem::current_path();
  port::SystemClock clock;
  gui::QtServices services;
  std::unique_ptr<app::TForm1> form;
  std::unique_ptr<gui::FormView> view;
  QTimer answer;
  std::vector<std::string> boxes;
  std::vector<QMessageBox::StandardButton> defaults;  // of each box
  std::set<std::string> answer_yes;
};

TEST(SimulatorWindow, TheLoggerStateShowsItsRunStateAndFillsTheSeriesList) {
  SimWindow w;
  ASSERT_TRUE(w.sim.running());
  w.Click("read_info");
  const QString state = w.Get<QLabel>("Label47")->text();
  EXPECT_TRUE(state == "data logger running" || state == "data logger stop") << state.toStdString();
  const QStringList series = w.Items("memory");
  ASSERT_FALSE(series.isEmpty());
  EXPECT_EQ(series.size(), static_cast<int>(w.form->memory.Items.size()));
  EXPECT_EQ(w.Get<QComboBox>("memory")->currentText(), series.front());
  EXPECT_TRUE(w.boxes.empty());
}

TEST(SimulatorWindow, ASearchFillsTheDeviceListWhenTimer3Fires) {
  SimWindow w;
  ASSERT_TRUE(w.sim.running());
  w.Click("search");
  // The reply is read by Timer3, after the click has returned.
  EXPECT_TRUE(w.Items("ComboBox1").isEmpty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w.Items("ComboBox1").isEmpty(); },
                              testing_support::kStateLimitMs));
  const QStringList devices = w.Items("ComboBox1");
  EXPECT_EQ(w.Get<QComboBox>("ComboBox1")->currentText(), devices.back());
  EXPECT_EQ(w.Get<QComboBox>("ComboBox1")->lineEdit()->text(), devices.back());
  EXPECT_FALSE(qobject_cast<QTimer*>(w.view->Widget("Timer3"))->isActive());
  // The search read the chosen device's records, its state among them.
  EXPECT_FALSE(w.Items("memory").isEmpty());
  EXPECT_TRUE(w.boxes.empty()) << w.boxes.front();
}

TEST(SimulatorWindow, AReadoutPaintsTheGaugeBlockByBlockAndEndsReadSuccessful) {
  SimWindow w;
  ASSERT_TRUE(w.sim.running());
  w.Click("read_info");
  ASSERT_FALSE(w.Items("memory").isEmpty());
  auto* gauge = w.Get<QProgressBar>("BarProgress");
  PaintLog painted(gauge);
  w.Click("read_flash");
  EXPECT_EQ(w.boxes, std::vector<std::string>{"read successful"});
  // Painted during the readout, one block after another, then back to 0.
  ASSERT_GE(painted.values.size(), 3u);
  std::vector<int> during(painted.values.begin(), painted.values.end());
  while (!during.empty() && during.back() == 0) during.pop_back();
  ASSERT_GE(during.size(), 3u);
  EXPECT_TRUE(std::is_sorted(during.begin(), during.end()));
  EXPECT_EQ(during.front(), 1);
  EXPECT_GT(during.back(), 2);
  EXPECT_EQ(gauge->value(), 0);
  // The measurement file is in the folder.
  const std::string file = w.form->Status.Panels[2];
  EXPECT_TRUE(std::filesystem::exists(w.folder.path() / file)) << file;
  EXPECT_GT(std::filesystem::file_size(w.folder.path() / file), 100u);
}

// What the operator does while a readout runs to stop it.
enum class Stop { escape, cancel, close, ctrl_q };

struct StopCase {
  const char* name;
  Stop stop;
};

// Esc, the Cancel beside the gauge, or closing the window or Ctrl+Q (after
// the question) stops the readout after the current block: the rows read stay
// in the incomplete file, and the message says where it stopped. Cancel and
// the pace are shown while the readout runs, and only then.
constexpr const char* kStopQuestion = "A readout is running. Stop it and close the window?";

TEST(SimulatorWindow, EscCancelOrClosingTheWindowStopsAReadout) {
  for (const StopCase& c : {StopCase{"Esc", Stop::escape}, StopCase{"Cancel", Stop::cancel},
                            StopCase{"close", Stop::close}, StopCase{"Ctrl+Q", Stop::ctrl_q}}) {
    SCOPED_TRACE(c.name);
    SimWindow w;
    ASSERT_TRUE(w.sim.running());
    w.answer_yes.insert(kStopQuestion);
    // The window's close must not end the test program's application.
    QApplication::setQuitOnLastWindowClosed(false);
    w.Click("read_info");
    ASSERT_FALSE(w.Items("memory").isEmpty());
    auto* cancel = w.Get<QPushButton>("CancelRead");
    auto* pace = w.Get<QLabel>("ReadRate");
    EXPECT_FALSE(cancel->isVisible());
    bool shown_while_running = false;
    QString pace_while_running;
    // Some blocks into the readout, as the gauge shows them.
    QTimer some_blocks;
    QObject::connect(&some_blocks, &QTimer::timeout, [&] {
      if (w.Get<QProgressBar>("BarProgress")->value() < 3) return;
      some_blocks.stop();
      shown_while_running = cancel->isVisible();
      pace_while_running = pace->text();
      // Other input does not reach the model meanwhile.
      QTest::mouseClick(w.Get<QPushButton>("switch_mois_eps"), Qt::LeftButton);
      switch (c.stop) {
        case Stop::escape: QTest::keyClick(w.view.get(), Qt::Key_Escape); break;
        case Stop::cancel: QTest::mouseClick(cancel, Qt::LeftButton); break;
        case Stop::close: w.view->close(); break;
        case Stop::ctrl_q: QTest::keyClick(w.view.get(), Qt::Key_Q, Qt::ControlModifier); break;
      }
    });
    some_blocks.start(1);
    w.Click("read_flash");
    EXPECT_TRUE(shown_while_running);
    EXPECT_TRUE(pace_while_running.contains(QStringLiteral(" blocks/s")))
        << pace_while_running.toStdString();
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_FALSE(pace->isVisible());
    EXPECT_EQ(w.form->switch_mois_eps.Tag, 0);
    const std::string file = w.form->Status.Panels[2];
    EXPECT_TRUE(file.ends_with("_incomplete.txt")) << file;
    EXPECT_TRUE(std::filesystem::exists(w.folder.path() / file)) << file;
    std::vector<std::string> expected;
    const bool closes = c.stop == Stop::close || c.stop == Stop::ctrl_q;
    if (closes) expected.push_back(kStopQuestion);
    ASSERT_EQ(w.boxes.size(), expected.size() + 1);
    // A question that would stop the readout proposes to go on.
    if (closes) {
      EXPECT_EQ(w.defaults.front(), QMessageBox::No);
    }
    EXPECT_EQ(std::vector<std::string>(w.boxes.begin(), w.boxes.end() - 1), expected);
    EXPECT_TRUE(w.boxes.back().starts_with("readout stopped before sector 0, block "))
        << w.boxes.back();
    EXPECT_TRUE(w.boxes.back().ends_with("kept in " + file)) << w.boxes.back();
    // The readout ended well before the series' end.
    ASSERT_TRUE(w.form->LastReadout());
    EXPECT_EQ(w.form->LastReadout()->Status, devlink::Outcome::cancelled);
    EXPECT_LT(w.form->LastReadout()->BlocksRead, 300u);
    EXPECT_EQ(w.view->isVisible(), !closes);
    QApplication::setQuitOnLastWindowClosed(true);
  }
}

}  // namespace
