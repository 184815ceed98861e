// The port menu of the window on a fake machine: com1 to com8 saying where
// each name points, the ports found (looked for again as the menu opens),
// "Other...", and a choice that opens its port as the com items do.
#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "gui/form_view.h"
#include "gui/menu_text.h"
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

}  // namespace
