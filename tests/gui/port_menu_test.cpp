// The port menu of the window on a fake machine: com1 to com8 saying where
// each name points, the ports found (looked for again as the menu opens),
// "Other...", and a choice that opens its port as the com items do.
#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <memory>

#include "gui/form_view.h"
#include "gui/menu_text.h"
#include "gui/qt_services.h"
#include "port/clock.h"
#include "port/memory_port.h"
#include "support/form_fixture.h"
#include "support/port_tree_form.h"

namespace {

namespace fs = std::filesystem;

struct PortMenuWindow {
  PortMenuWindow() {
    fs::create_directories(p.PortsFolder());
    fs::create_symlink(p.adapter, p.PortsFolder() / "com5");
    p.form->FindPorts();
    p.form->Create();
    p.services.Clear();
  }
  QAction* Action(const std::string& name) {
    auto* action = qobject_cast<QAction*>(view.Widget(name));
    EXPECT_NE(action, nullptr) << name;
    return action;
  }
  QMenu* Menu() { return Action("ComPort1")->menu(); }
  // The menu as it reads, separators as "--", section headings in [].
  std::vector<QString> Shown() {
    std::vector<QString> lines;
    for (QAction* action : Menu()->actions()) {
      if (!action->isVisible()) continue;
      const QString text = gui::ShownText(action->text());
      lines.push_back(action->isSeparator() ? (text.isEmpty() ? "--" : "[" + text + "]") : text);
    }
    return lines;
  }

  testing_support::PortTreeForm p;
  gui::FormView view{*p.form, p.services};
};

TEST(PortMenu, ListsTheComNamesThePortsFoundAndOther) {
  PortMenuWindow w;
  emit w.Menu()->aboutToShow();
  const QString usb0 = QString::fromStdString((w.p.tree.Dev() / "ttyUSB0").string());
  const QString ttys0 = QString::fromStdString((w.p.tree.Dev() / "ttyS0").string());
  EXPECT_EQ(w.Shown(), (std::vector<QString>{"com1", "com2", "com3", "com4", "com5", "com6", "com7",
                                             "com8", "[Found on this machine]",
                                             usb0 + "  FTDI FT232R USB UART (A50285BI)",
                                             ttys0 + "  serial port (UART)", "--", "Other..."}));
  // Where each name points; a name without a link is the standard port.
  EXPECT_EQ(w.Action("com51")->toolTip(), "com5 -> " + QString::fromStdString(w.p.adapter));
  EXPECT_EQ(w.Action("com21")->toolTip(), "com2 -> /dev/ttyS1");
  EXPECT_EQ(w.Action("port_ttyUSB0")->toolTip(), QString::fromStdString(w.p.adapter));
  EXPECT_TRUE(w.Menu()->toolTipsVisible());
  // Radio items, the model's mark on com5.
  for (const char* name : {"com11", "com51", "port_ttyUSB0", "port_ttyS0", "OtherPort1"}) {
    EXPECT_TRUE(w.Action(name)->isCheckable()) << name;
    EXPECT_EQ(w.Action(name)->isChecked(), std::string(name) == "com51") << name;
  }
}

TEST(PortMenu, ChoosingAFoundPortOpensItAndMovesTheMark) {
  PortMenuWindow w;
  emit w.Menu()->aboutToShow();
  const int opens = w.p.port->OpenCount();
  w.Action("port_ttyUSB0")->trigger();
  EXPECT_TRUE(w.p.services.Messages().empty());
  EXPECT_TRUE(w.p.form->Link().IsOpen());
  EXPECT_EQ(w.p.port->OpenCount(), opens + 1);
  EXPECT_EQ(w.p.port->Timeouts(), (port::ReadTimeouts{200, 1, 200}));
  EXPECT_TRUE(w.Action("port_ttyUSB0")->isChecked());
  EXPECT_FALSE(w.Action("com51")->isChecked());

  // The UART is no line of the test: the port's message, the mark moves.
  w.Action("port_ttyS0")->trigger();
  ASSERT_EQ(w.p.services.Messages().size(), 1u);
  EXPECT_NE(w.p.services.Messages()[0].find("/dev/ttyS0: no device"), std::string::npos);
  EXPECT_TRUE(w.Action("port_ttyS0")->isChecked());
  EXPECT_FALSE(w.Action("port_ttyUSB0")->isChecked());
}

TEST(PortMenu, OtherAsksForADevicePath) {
  PortMenuWindow w;
  w.p.services.typed.push_back(w.p.adapter);
  w.Action("OtherPort1")->trigger();
  ASSERT_EQ(w.p.services.events.size(), 1u);
  EXPECT_EQ(w.p.services.events[0].kind, "ask");
  EXPECT_TRUE(w.p.form->Link().IsOpen());
  EXPECT_TRUE(w.Action("OtherPort1")->isChecked());
  EXPECT_EQ(w.Action("OtherPort1")->toolTip(),
            "Other... -> " + QString::fromStdString(w.p.adapter));
}

TEST(PortMenu, OpeningTheMenuLooksForThePortsAgain) {
  PortMenuWindow w;
  emit w.Menu()->aboutToShow();
  w.Action("port_ttyUSB0")->trigger();
  // An adapter plugged in while the window runs, and one pulled out.
  w.p.tree.Node("ttyACM0");
  fs::remove(w.p.tree.Dev() / "ttyS0");
  emit w.Menu()->aboutToShow();
  EXPECT_NE(w.view.Widget("port_ttyACM0"), nullptr);
  EXPECT_EQ(w.view.Widget("port_ttyS0"), nullptr);
  EXPECT_TRUE(w.Action("port_ttyUSB0")->isChecked());
  w.Action("port_ttyACM0")->trigger();
  EXPECT_EQ(w.p.form->PortDevice(), (w.p.tree.Dev() / "ttyACM0").string());

  // Nothing found at all: the menu says so.
  fs::remove_all(w.p.tree.Dev());
  fs::create_directories(w.p.tree.Dev());
  emit w.Menu()->aboutToShow();
  const auto shown = w.Shown();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "no serial port found"), shown.end());
  EXPECT_EQ(w.view.Widget("port_ttyUSB0"), nullptr);
  EXPECT_TRUE(w.Action("OtherPort1")->isChecked());  // it keeps the port in use
}

// The port held by another program at start-up: the window comes up, and
// the box stands over it and says which port it means.
TEST(StartUp, ThePortBoxStandsOverTheWindowAndNamesThePort) {
  port::VirtualClock clock;
  port::MemoryLine line{clock};
  auto memory_port =
      std::make_unique<port::MemoryPort>(line, nullptr, testing_support::kTestDevice);
  memory_port->SetOpenFailure(port::OpenErrorFromErrno(EBUSY));
  app::FormOptions options;
  options.startup_device = testing_support::kTestDevice;
  gui::QtServices services;
  app::TForm1 form(services, clock, std::move(memory_port), options);
  gui::FormView view(form, services);
  services.SetView(&view);
  bool window_shown = false;
  QRect box_place;
  QString text, detail;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    look.stop();
    window_shown = view.isVisible();
    box_place = box->frameGeometry();
    text = box->text();
    detail = box->informativeText();
    box->accept();
  });
  look.start(1);
  view.Start();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !look.isActive(); }, 30'000));
  EXPECT_TRUE(window_shown);
  EXPECT_EQ(text, "Port is already used");
  EXPECT_EQ(detail, QString(testing_support::kTestDevice) + ": not open");
  const QPoint off = box_place.center() - view.frameGeometry().center();
  EXPECT_LE(off.manhattanLength(), 40) << off.x() << ", " << off.y();
  services.SetView(nullptr);
}

}  // namespace
