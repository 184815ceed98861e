// The window from the keyboard and at any size: mnemonics on every menu,
// F10, Ctrl+Q, F1 and About; its described size as its smallest, and the
// grids and lists taking the room of a larger window.
#include <gtest/gtest.h>

#include <set>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>

#include "gui/form_view.h"
#include "gui/help_menu.h"
#include "gui/menu_text.h"
#include "gui/window_menus.h"
#include "sim/sim_flash.h"
#include "support/form_fixture.h"

namespace {

// One constant goes into the window and into the expected About text, so the two paths cannot
// drift apart.
constexpr const char* kArchive = "/home/op/.local/share/datalogger/archive.sqlite";

struct KeyWindow {
  KeyWindow() {
    gui::AddWindowMenus(view);
    view.show();
    QApplication::setActiveWindow(&view);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&view, 30'000));
  }
  ~KeyWindow() {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }
  QMenu* MenuTitled(const QString& shown) {
    for (QAction* action : view.menuBar()->actions())
      if (gui::ShownText(action->text()) == shown) return action->menu();
    ADD_FAILURE() << shown.toStdString();
    return nullptr;
  }

  testing_support::FormFixture f{true, 254, "T12345FE", kArchive};
  gui::FormView view{*f.form, f.services};
};

TEST(WindowKeys, EveryMenuAndEntryHasItsOwnMnemonic) {
  KeyWindow w;
  w.view.SetServiceAreaShown(true);
  std::vector<QString> titles;
  for (QAction* action : w.view.menuBar()->actions()) titles.push_back(action->text());
  EXPECT_EQ(titles, (std::vector<QString>{"&File", "&Read", "Select &Com Port", "&Tarvik",
                                          "&AUX IN", "&Devices", "&View", "Arch&ive", "&Help"}));
  // The menu bar's letters differ too.
  std::set<int> menu_letters;
  for (const QString& title : titles)
    EXPECT_TRUE(menu_letters.insert(QKeySequence::mnemonic(title)[0].toCombined()).second)
        << title.toStdString();
  // Within each menu every entry has a letter, and no two the same.
  for (QAction* top : w.view.menuBar()->actions()) {
    SCOPED_TRACE(top->text().toStdString());
    std::set<int> letters;
    for (QAction* entry : top->menu()->actions()) {
      if (entry->isSeparator() || !entry->isEnabled()) continue;
      const int letter = QKeySequence::mnemonic(entry->text())[0].toCombined();
      EXPECT_NE(letter, 0) << entry->text().toStdString();
      EXPECT_TRUE(letters.insert(letter).second) << entry->text().toStdString();
    }
  }
  // The model's captions stay as they are.
  EXPECT_EQ(w.f.form->ComPort1.Caption, "Select Com Port");
  EXPECT_EQ(w.f.form->com[4]->Caption, "com5");
}

TEST(WindowKeys, AltLetterAndF10OpenTheMenus) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* menu;
  };
  for (const Case& c :
       {Case{Qt::Key_C, Qt::AltModifier, "Select Com Port"},
        Case{Qt::Key_H, Qt::AltModifier, "Help"}, Case{Qt::Key_F10, Qt::NoModifier, "File"}}) {
    SCOPED_TRACE(c.menu);
    KeyWindow w;
    QTest::keyClick(&w.view, c.key, c.modifiers);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QApplication::activePopupWidget() != nullptr; }, 30'000));
    EXPECT_EQ(QApplication::activePopupWidget(), w.MenuTitled(c.menu));
  }
}

TEST(WindowKeys, CtrlQQuitsAndF1ShowsTheHelpPage) {
  KeyWindow w;
  QTest::keyClick(&w.view, Qt::Key_F1);
  // Found by object name, not by title. The lookup runs after the key click has returned, so the
  // page has to open without blocking.
  auto* help = w.view.findChild<QDialog*>(QStringLiteral("Help"));
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  const QString page = help->findChild<QTextBrowser*>()->toPlainText();
  EXPECT_TRUE(page.contains("Ctrl+Q")) << page.toStdString();
  EXPECT_TRUE(page.contains("What the window remembers"));
  help->close();

  QTest::keyClick(&w.view, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(w.view.isVisible());
}

TEST(WindowKeys, AboutNamesVersionsPortAndArchive) {
  KeyWindow w;
  auto* about = w.view.findChild<QAction*>(QStringLiteral("AboutBox"));
  ASSERT_NE(about, nullptr);
  about->trigger();
  auto* box = w.view.findChild<QMessageBox*>(QStringLiteral("About"));
  ASSERT_NE(box, nullptr);
  // The expected text comes from AboutText itself, so this checks only which facts the window
  // passes in; the table below checks the wording.
  EXPECT_EQ(box->text(), gui::AboutText({gui::ProgramVersion(), qVersion(), "com5",
                                         testing_support::kTestDevice, true, kArchive}));
  box->close();

  struct Case {
    gui::AboutFacts facts;
    const char* text;
  };
  // The flag chooses "(open)" or "(not open)", and an empty archive path reads "none".
  for (const Case& c : {
           Case{{"1.1", "6.4.2", "com5", "/dev/ttyUSB0", true, kArchive},
                "Data Logger 1.1\nVersion 1.1, Qt 6.4.2\nPort: com5 -> /dev/ttyUSB0 (open)\n"
                "Archive: /home/op/.local/share/datalogger/archive.sqlite"},
           Case{{"1.1", "6.4.2", "com3", "/dev/ttyS2", false, ""},
                "Data Logger 1.1\nVersion 1.1, Qt 6.4.2\nPort: com3 -> /dev/ttyS2 (not open)\n"
                "Archive: none"},
       })
    EXPECT_EQ(gui::AboutText(c.facts), c.text);
  EXPECT_EQ(gui::ProgramVersion(), "1.1");
}

// Opens the menu with Alt and `menu_key`, its submenu with `submenu_key`,
// and picks the entry of `entry_key`, as the operator types them.
void PickByKeys(Qt::Key menu_key, Qt::Key submenu_key, Qt::Key entry_key, QWidget* window) {
  QTest::keyClick(window, menu_key, Qt::AltModifier);
  QMenu* menu = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; },
      30'000));
  QTest::keyClick(menu, submenu_key);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() != menu; }, 30'000));
  QTest::keyClick(QApplication::activePopupWidget(), entry_key);
}

// The button and the lists swallow their keys, as described; F5 and the
// menu "Devices" search, choose a device and choose a series.
TEST(WindowKeys, F5SearchesAndTheDevicesMenuChoosesADeviceAndASeries) {
  KeyWindow w;
  // Two loggers on the bus, each holding two series.
  for (sim::SimDevice* logger : {w.f.device, &w.f.bus.AddDevice(17, "T0000011")})
    for (const std::uint8_t sector : {std::uint8_t{0}, std::uint8_t{1}})
      logger->flash.Record(sim::FiveQuantitySeries(sector, 40));
  auto* search = qobject_cast<QWidget*>(w.view.Widget("search"));
  search->setFocus();
  for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) QTest::keyClick(search, key);
  EXPECT_FALSE(w.f.form->Timer3.Enabled());  // the button takes no key

  QTest::keyClick(search, Qt::Key_F5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.f.form->ComboBox1.Items.size() == 2; }, 30'000));
  const std::vector<std::string> found = w.f.form->ComboBox1.Items;
  EXPECT_EQ(w.f.form->ComboBox1.Text(), found.back());
  auto* devices = w.view.findChild<QMenu*>("DeviceChoice");
  ASSERT_NE(devices, nullptr);
  QStringList entries;
  for (QAction* action : devices->actions())
    if (action->isVisible()) entries << action->text();
  EXPECT_EQ(entries, (QStringList{"&1  " + QString::fromStdString(found[0]),
                                  "&2  " + QString::fromStdString(found[1])}));

  // The first device, and its records read: its address is current.
  w.f.ClearWire();
  PickByKeys(Qt::Key_D, Qt::Key_D, Qt::Key_1, &w.view);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.f.form->ComboBox1.Text() == found[0]; }, 30'000));
  const std::string address = found[0] == "T0000011" ? "17" : "254";
  EXPECT_EQ(w.f.form->TDR_adr.Text(), address);
  EXPECT_FALSE(w.f.Wire().empty());
  EXPECT_TRUE(devices->actions()[1]->isChecked());

  // The second series of the logger.
  const std::vector<std::string> series = w.f.form->memory.Items;
  ASSERT_GE(series.size(), 2u);
  PickByKeys(Qt::Key_D, Qt::Key_R, Qt::Key_2, &w.view);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.f.form->memory.ItemIndex == 1; }, 30'000));
  EXPECT_EQ(w.f.form->memory.Text(), series[1]);
  EXPECT_TRUE(w.f.services.Messages().empty());
}

// The name of the control that has the focus (or holds its widget).
std::string FocusedControl(const gui::FormView& view) {
  for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget())
    if (!w->objectName().isEmpty() && view.Widget(w->objectName().toStdString()) == w)
      return w->objectName().toStdString();
  return "(none)";
}

std::vector<std::string> Walk(KeyWindow& w, Qt::Key key, std::size_t steps) {
  std::vector<std::string> visited{FocusedControl(w.view)};
  for (std::size_t i = 0; i < steps; ++i) {
    QTest::keyClick(QApplication::focusWidget(), key,
                    key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    visited.push_back(FocusedControl(w.view));
  }
  return visited;
}

TEST(WindowKeys, TabGoesRoundEveryControlInTheLayoutsOrderAndShiftTabBack) {
  KeyWindow w;
  std::vector<std::string> cycle{"switch_mois_eps",
                                 "CH1",
                                 "CH2",
                                 "CH3",
                                 "CH4",
                                 "CH5",
                                 "sS1",
                                 "sS2",
                                 "sS3",
                                 "sS4",
                                 "sS5",
                                 "cS1",
                                 "cS2",
                                 "cS3",
                                 "cS4",
                                 "cS5",
                                 "DLparameters",
                                 "read_dl_cfg",
                                 "send_dl_cfg",
                                 "Modbus_adr",
                                 "set_modbus_adr",
                                 "ComboBox1",
                                 "search",
                                 "read_data_time",
                                 "set_data_time",
                                 "read_info",
                                 "memory",
                                 "read_flash",
                                 "start_dl",
                                 "stop_dl",
                                 "Button2"};
  for (int k = 1; k <= 16; ++k) cycle.push_back("dl_1wch" + std::to_string(k));
  // Every control of the main panel that takes the focus is in it: every
  // button, field, grid and list.
  std::set<std::string> focusable;
  for (QWidget* child : w.view.findChild<QWidget*>("Panel1")->findChildren<QWidget*>())
    if (child->isVisible() && (child->focusPolicy() & Qt::TabFocus) &&
        w.view.Widget(child->objectName().toStdString()) == child)
      focusable.insert(child->objectName().toStdString());
  EXPECT_EQ(focusable, std::set<std::string>(cycle.begin(), cycle.end()));

  qobject_cast<QWidget*>(w.view.Widget("switch_mois_eps"))->setFocus();
  std::vector<std::string> forwards = cycle;
  forwards.push_back(cycle.front());  // and round again
  EXPECT_EQ(Walk(w, Qt::Key_Tab, cycle.size()), forwards);
  std::vector<std::string> backwards(forwards.rbegin(), forwards.rend());
  EXPECT_EQ(Walk(w, Qt::Key_Backtab, cycle.size()), backwards);

  // Inside a grid the arrows move between cells, and Tab leaves it.
  auto* grid = qobject_cast<QTableWidget*>(w.view.Widget("DLparameters"));
  grid->setFocus();
  grid->setCurrentCell(0, 0);
  QTest::keyClick(grid, Qt::Key_Right);
  EXPECT_EQ(grid->currentColumn(), 1);
  QTest::keyClick(grid, Qt::Key_Tab);
  EXPECT_EQ(FocusedControl(w.view), "read_dl_cfg");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(FocusedControl(w.view), "cS5");  // no round between the grid's cells
}

TEST(WindowSize, TheDescribedSizeIsTheSmallestAndLargerTheGridsAndListsGrow) {
  KeyWindow w;
  const QSize smallest = w.view.size();
  EXPECT_EQ(w.view.minimumSize(), smallest);
  // The size checks above compare the window with itself; this one pins an absolute width.
  EXPECT_EQ(w.view.centralWidget()->width(), 553);
  EXPECT_EQ(w.view.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));  // it may maximize

  auto* grid = qobject_cast<QTableWidget*>(w.view.Widget("DLparameters"));
  auto* list = qobject_cast<QListWidget*>(w.view.Widget("CH1"));
  auto* sensor = qobject_cast<QWidget*>(w.view.Widget("dl_1wch1"));
  const QSize grid_size = grid->size();
  const int column = grid->columnWidth(0);
  const QSize list_size = list->size();
  const int sensor_width = sensor->width();

  w.view.resize(smallest + QSize(300, 200));
  // Layout changes may wait in the event queue, so they are processed before anything is measured.
  QApplication::processEvents();
  EXPECT_GT(grid->width(), grid_size.width());
  EXPECT_GT(grid->columnWidth(0), column);  // the columns share the room
  EXPECT_GT(list->width(), list_size.width());
  EXPECT_GT(list->height(), list_size.height());
  // The eighth row now ends below the list's old bottom edge, so the rows themselves moved apart
  // instead of leaving the new room empty.
  EXPECT_GT(list->visualItemRect(list->item(7)).bottom(), list_size.height());  // rows spread
  EXPECT_GT(sensor->width(), sensor_width);

  // Never smaller than described.
  w.view.resize(200, 100);
  QApplication::processEvents();
  EXPECT_EQ(w.view.size(), smallest);
  // The grid returns to exactly its first size, so growing and shrinking leave no remainder
  // behind.
  EXPECT_EQ(grid->size(), grid_size);
}

// At the size of a screen the lists and grids take what shows more and
// the rest keeps its size: the upper groups and the sensors stay one block
// at the top, with the spare height below it, and the buttons stay buttons.
TEST(WindowSize, AMaximisedWindowKeepsItsPartsTogether) {
  KeyWindow w;
  auto* list = qobject_cast<QListWidget*>(w.view.Widget("CH1"));
  const int list_height = list->height();
  w.view.resize(1280, 1000);
  QApplication::processEvents();
  auto* top = w.view.findChild<QWidget*>("TopBlock");
  auto* sensors = qobject_cast<QWidget*>(w.view.Widget("dl_1wch1"))->parentWidget();
  ASSERT_TRUE(top && sensors);
  EXPECT_GT(list->height(), list_height);
  EXPECT_LE(list->height(), list_height * 3 / 2 + 1);
  const QWidget* panel = w.view.findChild<QWidget*>("Panel1");
  const QRect upper(top->mapTo(panel, QPoint(0, 0)), top->size());
  const QRect lower(sensors->mapTo(panel, QPoint(0, 0)), sensors->size());
  EXPECT_LE(lower.top() - upper.bottom(), 12);  // one block
  const int above = upper.top(), below = panel->height() - lower.bottom();
  EXPECT_LE(above, 12);
  EXPECT_GT(below, 50);
  for (const QPushButton* button : panel->findChildren<QPushButton*>()) {
    if (!button->isVisible()) continue;  // the readout's Cancel
    SCOPED_TRACE(button->objectName().toStdString());
    EXPECT_LE(button->width(), std::max(button->sizeHint().width(), button->minimumWidth()));
  }
}

// The parts of `group` that lie over one another: "read_info / Label3".
std::vector<std::string> Overlaps(const QWidget* group) {
  std::vector<const QWidget*> parts;
  for (const QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->isVisible()) parts.push_back(child);
  std::vector<std::string> overlaps;
  for (std::size_t i = 0; i < parts.size(); ++i)
    for (std::size_t j = i + 1; j < parts.size(); ++j)
      if (parts[i]->geometry().intersects(parts[j]->geometry()))
        overlaps.push_back(parts[i]->objectName().toStdString() + " / " +
                           parts[j]->objectName().toStdString());
  return overlaps;
}

// Every group of the main panel gets the room it needs at the window's
// smallest and at small sizes above it, also with the service area shown,
// whose labels take room in the clock's and the logger's groups: nothing in
// a group is cut or lies over another part.
TEST(WindowSize, EveryGroupHasTheRoomItNeedsAlsoWithTheServiceAreaShown) {
  for (const bool service : {false, true}) {
    SCOPED_TRACE(service ? "service area shown" : "service area hidden");
    KeyWindow w;
    if (service) QTest::keyClick(&w.view, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(w.view.ServiceAreaShown(), service);
    QApplication::processEvents();
    const QSize smallest = w.view.minimumSize();
    for (const QSize size : {smallest, smallest + QSize(40, 30), QSize(800, 600)}) {
      SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
      w.view.resize(size);
      QApplication::processEvents();
      for (const QGroupBox* group :
           w.view.findChild<QWidget*>("Panel1")->findChildren<QGroupBox*>()) {
        SCOPED_TRACE(group->title().toStdString());
        EXPECT_GE(group->height(), group->minimumSizeHint().height());
        EXPECT_GE(group->width(), group->minimumSizeHint().width());
        EXPECT_EQ(Overlaps(group), std::vector<std::string>{});
      }
    }
  }
}

}  // namespace
