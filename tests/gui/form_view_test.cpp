// The window drawn over the model: every control has its widget showing the
// control's state, the service area waits for its chord, and the operator's
// actions reach the model through its events.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "gui/form_view.h"
#include "gui/menu_text.h"
#include "support/form_fixture.h"

namespace {

using testing_support::FormFixture;

// Compares the window's widgets with the controls of the model they draw, and drives the widgets
// with simulated keys, clicks and signals to see the model change. WindowFixture shows an active
// window over the fixture's form; a test acts on one side and looks at the other. ExpectShows
// reads one control's widget according to its kind, and ExpectShowsAll runs it over the whole
// form, so a test can end by checking that nothing drifted apart. A model changed directly needs
// Refresh before its widgets are read, while a change made by an operator's event shows without
// it. The model's texts are bytes, which this function turns into characters one for one.
QString Show(const std::string& bytes) { return QString::fromLatin1(bytes); }

// Checks that the widget of `control` shows the control's whole state.
void ExpectShows(gui::FormView& view, app::TObject& control) {
  // Adds the control's name to each failure below, as the same lines serve the whole form.
  SCOPED_TRACE(control.Name());
  QObject* object = view.Widget(control.Name());
  // A file dialog has no widget in the window, so a null result is the right one here.
  if (control.Kind() == app::ControlKind::file_dialog) {
    EXPECT_EQ(object, nullptr);
    return;
  }
  // ASSERT leaves only this function, so ExpectShowsAll still goes on to the next control.
  ASSERT_NE(object, nullptr);
  // Timers and menu actions are not QWidgets, so they skip the hint.
  if (auto* widget = qobject_cast<QWidget*>(object)) {
    EXPECT_EQ(widget->toolTip(), Show(control.Hint));
  }
  switch (control.Kind()) {
    case app::ControlKind::button: {
      auto& button = static_cast<app::TButton&>(control);
      EXPECT_EQ(qobject_cast<QPushButton*>(object)->text(), Show(button.Caption));
      break;
    }
    case app::ControlKind::label:
      EXPECT_EQ(qobject_cast<QLabel*>(object)->text(),
                Show(static_cast<app::TLabel&>(control).Caption));
      break;
    case app::ControlKind::edit: {
      auto& edit = static_cast<app::TEdit&>(control);
      auto* line = qobject_cast<QLineEdit*>(object);
      EXPECT_EQ(line->text(), Show(edit.Text()));
      EXPECT_EQ(line->cursorPosition(), static_cast<int>(edit.Caret()));
      break;
    }
    case app::ControlKind::combo_box: {
      auto& combo = static_cast<app::TComboBox&>(control);
      auto* box = qobject_cast<QComboBox*>(object);
      EXPECT_EQ(box->currentText(), Show(combo.Text()));
      // Must hold before the loop, which runs to the widget's count but indexes the model's items.
      ASSERT_EQ(box->count(), static_cast<int>(combo.Items.size()));
      for (int i = 0; i < box->count(); ++i)
        EXPECT_EQ(box->itemText(i), Show(combo.Items[static_cast<std::size_t>(i)]));
      EXPECT_EQ(box->currentIndex(), combo.ItemIndex);
      EXPECT_EQ(box->maxVisibleItems(), combo.DropDownCount);
      break;
    }
    case app::ControlKind::check_list_box: {
      auto& list = static_cast<app::TCheckListBox&>(control);
      auto* widget = qobject_cast<QListWidget*>(object);
      // A check list has eight rows, one for each element of the model's Checked array.
      ASSERT_EQ(widget->count(), 8);
      for (int i = 0; i < 8; ++i) {
        const auto index = static_cast<std::size_t>(i);
        EXPECT_EQ(widget->item(i)->text(), Show(list.Items[index]));
        EXPECT_EQ(widget->item(i)->checkState() == Qt::Checked, list.Checked[index]);
      }
      break;
    }
    case app::ControlKind::string_grid: {
      auto& grid = static_cast<app::TStringGrid&>(control);
      auto* table = qobject_cast<QTableWidget*>(object);
      // Column 0 and row 0 of the model's grid hold the headings, which Qt keeps in its headers,
      // so the table is one smaller each way.
      ASSERT_EQ(table->columnCount(), grid.ColCount() - 1);
      ASSERT_EQ(table->rowCount(), grid.RowCount() - 1);
      for (int c = 1; c < grid.ColCount(); ++c)
        EXPECT_EQ(table->horizontalHeaderItem(c - 1)->text(), Show(grid.Cell(c, 0)));
      for (int r = 1; r < grid.RowCount(); ++r) {
        EXPECT_EQ(table->verticalHeaderItem(r - 1)->text(), Show(grid.Cell(0, r)));
        // The model names the column first and Qt the row: Cell(2, 1) is item(0, 1).
        for (int c = 1; c < grid.ColCount(); ++c)
          EXPECT_EQ(table->item(r - 1, c - 1)->text(), Show(grid.Cell(c, r)));
      }
      break;
    }
    case app::ControlKind::spin_edit: {
      auto& spin = static_cast<app::TSpinEdit&>(control);
      auto* box = qobject_cast<QSpinBox*>(object);
      EXPECT_EQ(box->value(), spin.Value());
      EXPECT_EQ(box->maximum(), spin.MaxValue);
      EXPECT_EQ(box->minimum(), spin.MinValue);
      break;
    }
    case app::ControlKind::gauge: {
      auto& gauge = static_cast<app::TGauge&>(control);
      auto* bar = qobject_cast<QProgressBar*>(object);
      EXPECT_EQ(bar->value(), gauge.Progress);
      EXPECT_EQ(bar->maximum(), gauge.MaxValue);
      EXPECT_EQ(bar->palette().color(QPalette::Highlight), QColor(Show(gauge.ForeColor)));
      break;
    }
    case app::ControlKind::status_bar: {
      auto& status = static_cast<app::TStatusBar&>(control);
      for (int i = 0; i < 3; ++i) {
        auto* panel = object->findChild<QLabel*>(QStringLiteral("Status%1").arg(i));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->text(), Show(status.Panels[static_cast<std::size_t>(i)]));
        // The first two panels have a set minimum width; the third has only to be there.
        EXPECT_GE(panel->width(), i < 2 ? status.PanelWidths[static_cast<std::size_t>(i)] : 1);
      }
      break;
    }
    case app::ControlKind::timer: {
      auto& timer = static_cast<app::TTimer&>(control);
      auto* qt = qobject_cast<QTimer*>(object);
      EXPECT_EQ(qt->isActive(), timer.Enabled());
      // The interval is compared only for a running timer; a stopped one may differ.
      if (timer.Enabled()) {
        EXPECT_EQ(qt->interval(), static_cast<int>(timer.Interval()));
      }
      break;
    }
    case app::ControlKind::menu_item: {
      auto& item = static_cast<app::TMenuItem&>(control);
      auto* action = qobject_cast<QAction*>(object);
      // As the menu shows it: the mnemonic's marker is no part of the text.
      EXPECT_EQ(gui::ShownText(action->text()), Show(item.Caption));
      EXPECT_EQ(action->isChecked(), item.Checked);
      break;
    }
    case app::ControlKind::notebook: {
      auto& notebook = static_cast<app::TNotebook&>(control);
      // Tab 0 is the main panel, so the model's first page is tab 1.
      EXPECT_EQ(qobject_cast<QTabWidget*>(object)->tabText(1), Show(notebook.Pages.front()));
      break;
    }
    case app::ControlKind::file_dialog: break;
  }
}

void ExpectShowsAll(gui::FormView& view) {
  for (app::TObject* control : view.Form().Controls()) ExpectShows(view, *control);
}

// What a widget reads as its text.
QString TextOf(QObject* object) {
  if (auto* button = qobject_cast<QPushButton*>(object)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(object)) return label->text();
  if (auto* line = qobject_cast<QLineEdit*>(object)) return line->text();
  if (auto* combo = qobject_cast<QComboBox*>(object)) return combo->currentText();
  if (auto* action = qobject_cast<QAction*>(object)) return gui::ShownText(action->text());
  // Also the answer for a null object, since qobject_cast passes null on: a missing widget fails
  // the comparison instead of crashing.
  return QStringLiteral("<no text>");
}

struct WindowFixture {
  WindowFixture() {
    view.show();
    QApplication::setActiveWindow(&view);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&view, 30'000));
  }
  template <typename Widget>
  Widget* Get(const std::string& name) {
    auto* widget = qobject_cast<Widget*>(view.Widget(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QLineEdit* LineOf(const std::string& name) {
    if (auto* combo = qobject_cast<QComboBox*>(view.Widget(name))) return combo->lineEdit();
    return Get<QLineEdit>(name);
  }
  void Type(const std::string& name, const QString& keys) { QTest::keyClicks(LineOf(name), keys); }
  void Key(const std::string& name, Qt::Key key) { QTest::keyClick(LineOf(name), key); }
  QString Panel(int i) {
    return view.Widget("Status")->findChild<QLabel*>(QStringLiteral("Status%1").arg(i))->text();
  }

  // The order matters: the view is built over the form and services, and being last it is
  // destroyed first.
  FormFixture f;
  app::TForm1& form = *f.form;
  gui::FormView view{form, f.services};
};

TEST(FormView, EveryControlHasAWidgetWithItsInitialState) {
  WindowFixture w;
  EXPECT_EQ(w.view.windowTitle(), "Data Logger 1.1");
  EXPECT_EQ(w.view.centralWidget()->width(), 553);
  // The status bar counts as part of the height of 488.
  EXPECT_EQ(w.view.centralWidget()->height() + w.view.statusBar()->height(), 488);
  ExpectShowsAll(w.view);

  const std::vector<std::pair<std::string, QString>> initial{
      {"ComboBox1", "empty"},
      {"search", "search devices"},
      {"Label5", "2000-1-1  0:0:0"},
      {"read_data_time", "Read Date / Time"},
      {"set_data_time", "Set Date / Time"},
      {"read_dl_cfg", "read dl cfg"},
      {"send_dl_cfg", "send dl cfg"},
      {"switch_mois_eps", "M"},
      {"sS1", "set all"},
      {"cS5", "clear all"},
      {"dl_1wch1", "FFFFFF"},
      {"dl_1wch16", "FFFFFF"},
      {"Button2", "search AUX IN"},
      {"read_info", "data logger state "},
      {"Label47", "data logger state"},
      {"Label3", "meas. number:"},
      {"Label40", "0"},
      {"memory", "empty"},
      {"read_flash", "read_flash"},
      {"start_dl", "START"},
      {"stop_dl", "STOP"},
      {"Modbus_adr", "100"},
      {"set_modbus_adr", "Set Modbus Address"},
      {"Label20", "-------"},
      {"Label46", "LAbel46"},
      {"TDR_adr", "254"},
      {"nadr1w", "4EAAAA"},
      {"Button7", "read 200B"},
      {"power_on_off", "power"},
      {"ComPort1", "Select Com Port"},
      {"com11", "com1"},
      {"com81", "com8"},
      {"File1", "File"},
      {"Read1", "Read"},
      {"Tarvik1", "Tarvik"},
      {"Onewire1", "AUX IN"},
      {"search1wire1", "Search sensors"}};
  for (const auto& [name, text] : initial) EXPECT_EQ(TextOf(w.view.Widget(name)), text) << name;
  EXPECT_EQ(w.Panel(0), " Send Bytes: ");
  EXPECT_EQ(w.Panel(1), " Read Bytes:");
  EXPECT_EQ(w.Panel(2), "");
  EXPECT_TRUE(w.Get<QAction>("com51")->isChecked());
  // Header item 3 is row 4 of the model's grid, as row 0 holds the column headings.
  EXPECT_EQ(w.Get<QTableWidget>("cal_con")->verticalHeaderItem(3)->text(), "B3");
  EXPECT_EQ(w.Get<QTableWidget>("DLparameters")->horizontalHeaderItem(0)->text(), " OFFS");
  EXPECT_EQ(w.Get<QWidget>("CH1")->toolTip(), "select measurement channel of moisture");
  EXPECT_EQ(w.Get<QSpinBox>("pll16")->value(), 130);
  EXPECT_FALSE(w.Get<QTimer>("Timer3")->isActive());
}

TEST(FormView, TheServiceAreaStaysHiddenUntilItsChord) {
  WindowFixture w;
  auto* notebook = w.Get<QTabWidget>("TabbedNotebook1");
  QWidget* panel = notebook->widget(0);
  // The main panel shows every control the model shows.
  for (app::TObject* control : w.form.Controls()) {
    auto* widget = qobject_cast<QWidget*>(w.view.Widget(control->Name()));
    if (widget != nullptr && control->Visible && panel->isAncestorOf(widget)) {
      EXPECT_TRUE(widget->isVisibleTo(&w.view)) << control->Name();
    }
  }
  auto hidden = [&] {
    std::vector<std::string> names;
    if (!notebook->isTabVisible(1)) names.push_back("TabbedNotebook1");
    for (const char* name : {"File1", "Read1", "Tarvik1", "Onewire1"})
      if (!w.Get<QAction>(name)->isVisible()) names.push_back(name);
    for (const char* name : {"Label20", "Label46"})
      if (!w.Get<QWidget>(name)->isVisibleTo(&w.view)) names.push_back(name);
    return names;
  };
  const std::vector<std::string> service_area{"TabbedNotebook1", "File1",   "Read1",  "Tarvik1",
                                              "Onewire1",        "Label20", "Label46"};
  EXPECT_EQ(hidden(), service_area);
  EXPECT_TRUE(w.Get<QAction>("ComPort1")->isVisible());

  QApplication::processEvents();  // the layouts settle
  const int panel_height = panel->height();
  QTest::keyClick(&w.view, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(w.view.ServiceAreaShown());
  EXPECT_EQ(hidden(), std::vector<std::string>{});
  // The tabs come on top: the main panel loses no height to them (it
  // grows by the room the area's labels take).
  QApplication::processEvents();
  EXPECT_GE(panel->height(), panel_height);
  notebook->setCurrentIndex(1);
  for (const char* name : {"TDR_adr", "parameters", "CLB0", "CH0", "CH9", "Button8", "pll16"})
    EXPECT_TRUE(w.Get<QWidget>(name)->isVisibleTo(&w.view)) << name;
  // The model's own flags stay as they are: nothing in the system shows them.
  EXPECT_FALSE(w.form.TabbedNotebook1.Visible);
  EXPECT_FALSE(w.form.File1.Visible);

  QTest::keyClick(&w.view, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(hidden(), service_area);
  EXPECT_EQ(notebook->currentIndex(), 0);
}

TEST(FormView, ClickingAButtonRunsItsHandlerAndTheWindowShowsTheResult) {
  WindowFixture w;
  QTest::mouseClick(w.Get<QPushButton>("start_dl"), Qt::LeftButton);
  EXPECT_EQ(w.f.Wire(), testing_support::FrameBytes(254, "DB"));
  // The initial text begins with a space and holds no number, so this one can only come from the
  // click.
  EXPECT_EQ(w.Panel(0), "Send Bytes:26");
  ExpectShowsAll(w.view);
}

TEST(FormView, TheServiceNotebookTabRaisesItsClickAndTheWindowGrows) {
  WindowFixture w;
  w.view.SetServiceAreaShown(true);
  auto* notebook = w.Get<QTabWidget>("TabbedNotebook1");
  // The signal is emitted by hand, so the test does not depend on where the tab lies on the
  // screen.
  emit notebook->tabBarClicked(1);
  EXPECT_EQ(w.form.Width, 640);
  // Width counts the window's frame, the central widget does not. The difference stays 569 - 553 =
  // 16, so 640 gives 624.
  EXPECT_EQ(w.view.centralWidget()->width(), 640 - (569 - 553));
}

TEST(FormView, KeysInTheAddressEditGoThroughItsKeyPressFilter) {
  WindowFixture w;
  w.Key("TDR_adr", Qt::Key_Backspace);
  // Backspace leaves "25" of "254"; the x is refused and the 3 is taken, which gives "253".
  w.Type("TDR_adr", "x3");
  EXPECT_EQ(w.form.TDR_adr.Text(), "253");
  EXPECT_EQ(w.LineOf("TDR_adr")->text(), "253");
  // The link follows each accepted edit, without a button or a change of focus.
  EXPECT_EQ(w.form.Link().Address(), 253);
  w.Type("TDR_adr", "4");  // at most three characters
  EXPECT_EQ(w.LineOf("TDR_adr")->text(), "253");
  // Refused keys are dropped silently: the services recorded no event.
  EXPECT_TRUE(w.f.services.events.empty());
}

TEST(FormView, SerialNumberFieldsTakeHexDigitsInUpperCase) {
  WindowFixture w;
  w.Key("dl_1wch1", Qt::Key_Backspace);
  // After Backspace "FFFFF" is left; g is no hex digit, and a goes in as A.
  w.Type("dl_1wch1", "ga");
  EXPECT_EQ(w.LineOf("dl_1wch1")->text(), "FFFFFA");
  // The array counts from 0 and the control names from 1, so dl_1wch1 is element 0.
  EXPECT_EQ(w.form.dl_1wch[0]->Text(), "FFFFFA");
}

TEST(FormView, KeyDownsInTheListFieldsAreSwallowedButCharactersGoIn) {
  WindowFixture w;
  // memory's key-down handler keeps arrows from moving its caret.
  w.Key("memory", Qt::Key_Left);
  // Had the two arrows moved the caret, Backspace would have taken the p and left "emty".
  w.Key("memory", Qt::Key_Left);
  w.Key("memory", Qt::Key_Backspace);
  EXPECT_EQ(w.LineOf("memory")->text(), "empt");
  EXPECT_EQ(w.form.ComboBox1.Caret(), 5u);  // position 9, held to the text
  // An edit without one moves its caret.
  w.Key("Modbus_adr", Qt::Key_Left);
  w.Key("Modbus_adr", Qt::Key_Left);
  // In "100" the arrows put the caret behind the 1. Backspace removes it and leaves "00" with the
  // caret at 0, where Delete takes one more zero.
  w.Key("Modbus_adr", Qt::Key_Backspace);
  EXPECT_EQ(w.LineOf("Modbus_adr")->text(), "00");
  EXPECT_EQ(w.LineOf("Modbus_adr")->cursorPosition(), 0);
  w.Key("Modbus_adr", Qt::Key_Delete);
  EXPECT_EQ(w.form.Modbus_adr.Text(), "0");
}

TEST(FormView, LeavingAnEmptyAddressRaisesItsExit) {
  WindowFixture w;
  QLineEdit* address = w.LineOf("Modbus_adr");
  // The edit must have the focus first, or moving it away would raise no exit.
  address->setFocus(Qt::MouseFocusReason);
  for (int i = 0; i < 3; ++i) w.Key("Modbus_adr", Qt::Key_Backspace);
  EXPECT_EQ(w.form.Modbus_adr.Text(), "");
  // Moving the focus raises the exit, whose handler turns the empty text into "0".
  w.Get<QPushButton>("set_modbus_adr")->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(w.form.Modbus_adr.Text(), "0");
  EXPECT_EQ(address->text(), "0");
}

TEST(FormView, ThePortMenuIsOneRadioGroup) {
  WindowFixture w;
  w.Get<QAction>("com31")->trigger();
  // The ports count from 0 in the array, so com31 is element 2.
  EXPECT_TRUE(w.form.com[2]->Checked);
  EXPECT_TRUE(w.Get<QAction>("com31")->isChecked());
  // com51 was ticked at the start, so choosing another port has to untick it.
  EXPECT_FALSE(w.Get<QAction>("com51")->isChecked());
  const port::PortNameMap names;
  // The expected paths come from the same name map, so the test does not fix the folder. The
  // failed opening is reported, yet the menu keeps the new choice.
  EXPECT_EQ(w.f.services.Messages(),
            std::vector<std::string>{"Port COM3 (" + names.DevicePath("COM3") +
                                     "): no device (No such file or directory) - check the "
                                     "cable and the link " +
                                     (names.Folder() / "com3").string()});
  ExpectShowsAll(w.view);
}

TEST(FormView, ListsGridsAndSpinsWriteTheModel) {
  WindowFixture w;
  w.form.memory.Items = {"0", "1", "2"};
  // The items were set on the model directly, so the combo box has no index 2 until this.
  w.view.Refresh();
  // Qt sends activated only for a choice by the user, not for an index set by code, so the test
  // emits it.
  emit w.Get<QComboBox>("memory")->activated(2);
  EXPECT_EQ(w.form.memory.ItemIndex, 2);
  EXPECT_EQ(w.form.memory.Text(), "2");

  // These lists count from 0 by name too, so CH2 is element 2.
  w.Get<QListWidget>("CH2")->item(3)->setCheckState(Qt::Checked);
  EXPECT_TRUE(w.form.CH[2]->Checked[3]);

  // First row and second column of the table: with the headings added this is Cell(2, 1).
  w.Get<QTableWidget>("DLparameters")->item(0, 1)->setText("12");
  EXPECT_EQ(w.form.DLparameters.Cell(2, 1), "12");

  w.Get<QSpinBox>("div16")->setValue(1);
  EXPECT_EQ(w.form.div16.Value(), 1);
  // The field cannot be typed into, so its value changes only by steps or from the model.
  EXPECT_TRUE(w.Get<QSpinBox>("pll16")->findChild<QLineEdit*>()->isReadOnly());
  ExpectShowsAll(w.view);
}

TEST(FormView, TheDisplaySwitchTogglesBetweenMoistureAndPermittivity) {
  WindowFixture w;
  auto* button = w.Get<QPushButton>("switch_mois_eps");
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(button->text(), "Eps");
  EXPECT_EQ(w.form.switch_mois_eps.Tag, 1);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(button->text(), "M");
  EXPECT_EQ(w.form.switch_mois_eps.Tag, 0);
}

TEST(FormView, SetAllAndClearAllTickAndUntickTheirListOnly) {
  WindowFixture w;
  auto ticked = [&](const char* name) {
    std::vector<bool> rows;
    auto* list = w.Get<QListWidget>(name);
    for (int i = 0; i < list->count(); ++i)
      rows.push_back(list->item(i)->checkState() == Qt::Checked);
    return rows;
  };
  const std::vector<bool> all(8, true);
  const std::vector<bool> none(8, false);
  QTest::mouseClick(w.Get<QPushButton>("sS1"), Qt::LeftButton);
  EXPECT_EQ(ticked("CH1"), all);
  // The neighbouring list must stay as it was, which shows that each button reaches just its own.
  EXPECT_EQ(ticked("CH2"), none);
  EXPECT_EQ(w.form.CH[1]->Checked,
            (std::array<bool, 8>{true, true, true, true, true, true, true, true}));
  QTest::mouseClick(w.Get<QPushButton>("cS1"), Qt::LeftButton);
  EXPECT_EQ(ticked("CH1"), none);
  ExpectShowsAll(w.view);
}

TEST(FormView, AGridColumnWidensToAValueThatOutgrowsIt) {
  WindowFixture w;
  auto* table = w.Get<QTableWidget>("cal_con");
  const int width = table->width();
  const QString value = QStringLiteral("-1048575.125");
  // Cell(1, 5) lies in the table's column 0, the one measured below.
  w.form.cal_con.SetCell(1, 5, value.toStdString());
  w.view.Refresh();
  // Strictly wider than the text, so the value is not cut off by the cell's margins.
  EXPECT_GT(table->columnWidth(0), table->fontMetrics().horizontalAdvance(value));
  EXPECT_GT(table->width(), width);
  EXPECT_GE(table->columnWidth(1), table->columnWidth(2));  // the others keep theirs
}

TEST(FormView, WidgetsFollowTheModelAfterAnEvent) {
  WindowFixture w;
  // A handler that changes controls of every kind.
  w.form.read_info.OnClick = [&](app::TObject*) {
    w.form.Label47.Caption = "data logger running";
    w.form.memory.Items = {"0", "1"};
    w.form.memory.Select(1);
    // 0x81 has its lowest and highest bits set, which ticks the first and the last row.
    w.form.CH[4]->SetMask(0x81);
    w.form.channels.SetCell(1, 1, "130");
    w.form.BarProgress.Progress = 40;
    w.form.pll16.SetValue(90);
    w.form.Status.Panels[2] = "T12345FE_2026.txt";
    // Ticks com11 from the model's side; the final check compares every port action with its item,
    // the one ticked before included.
    w.form.com[0]->SetChecked(true);
  };
  QTest::mouseClick(w.Get<QPushButton>("read_info"), Qt::LeftButton);
  EXPECT_EQ(w.Get<QLabel>("Label47")->text(), "data logger running");
  EXPECT_EQ(w.Get<QComboBox>("memory")->currentText(), "1");
  EXPECT_EQ(w.Panel(2), "T12345FE_2026.txt");
  ExpectShowsAll(w.view);
}

}  // namespace
