// The menu "View" of the desktop window (the test program's Qt application
// starts in conversions_test.cpp).
#include "gui/plot_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "gui/form_view.h"
#include "plot/measurement_reader.h"
#include "plotview/plot_window.h"
#include "support/form_fixture.h"

namespace {

// What `widget` looks like now.
QImage Look(QWidget* widget) { return widget->grab().toImage(); }

// Every stop of the plot window's Tab round shows that it holds the focus:
// it looks otherwise with the focus than without.
TEST(PlotWindow, EveryTabStopShowsItsFocus) {
  auto file = plot::ParseMeasurementFile(
      "  date      time  \tM1\tT1\tS1\tAUX_T1\tAUX_P1\t\r\n"
      "2010-7-1  13:0:0 \t20.0\t15.0\t300\t10.0\t1013.0\t\r\n"
      "2010-7-1  13:1:0 \t20.5\t15.1\t301\t10.1\t1013.1\t\r\n");
  ASSERT_TRUE(file.ok) << file.failure;
  plotview::PlotWindow window(std::move(file.table), "f.txt");
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30'000));
  QTest::keyClick(&window, Qt::Key_Tab);
  QWidget* first = QApplication::focusWidget();
  ASSERT_NE(first, nullptr);
  std::vector<QWidget*> stops;
  for (QWidget* stop = first; stops.size() < 50;) {
    stops.push_back(stop);
    QTest::keyClick(stop, Qt::Key_Tab);
    stop = QApplication::focusWidget();
    if (stop == first) break;
  }
  EXPECT_EQ(QApplication::focusWidget(), first);  // round again
  for (QWidget* stop : stops) {
    SCOPED_TRACE(stop->metaObject()->className());
    stop->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(stop->hasFocus());
    const QImage focused = Look(stop);
    stop->clearFocus();
    EXPECT_NE(Look(stop), focused);
  }
}

TEST(PlotMenu, ViewMenuOffersBothPlotsAndWaitsForADownload) {
  testing_support::FormFixture f;
  gui::FormView view(*f.form, f.services);
  QMenu* menu = gui::AddPlotMenu(view);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->title(), "&View");
  EXPECT_TRUE(menu->menuAction()->isVisible());
  EXPECT_EQ(view.menuBar()->actions().back(), menu->menuAction());
  const auto actions = menu->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), "&Plot measurement file...");
  EXPECT_TRUE(actions[0]->isEnabled());
  EXPECT_EQ(actions[1]->text(), "Plot &last download");
  // No readout has written a file yet.
  ASSERT_TRUE(f.form->LastMeasurementFile().empty());
  emit menu->aboutToShow();
  EXPECT_FALSE(actions[1]->isEnabled());
}

}  // namespace
