// The menu "View" of the desktop window (the test program's Qt application
// starts in conversions_test.cpp).
#include "gui/plot_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QTest>

#include "gui/form_view.h"
#include "plot/measurement_reader.h"
#include "plotview/plot_charts.h"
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

// A measurement file of `rows` records a minute apart; M1 holds an error
// code in the rows of `errors`.
std::string MinuteFile(int rows, const std::set<int>& errors) {
  std::string text = "  date      time  \tM1\tT1\t\r\n";
  for (int r = 0; r < rows; ++r)
    text += "2010-7-1  " + std::to_string(13 + r / 60) + ":" + std::to_string(r % 60) + ":0 \t" +
            (errors.contains(r) ? std::string("ERR003") : std::to_string(20 + r % 7) + ".0") +
            "\t15.0\t\r\n";
  return text;
}

struct ShownPlot {
  explicit ShownPlot(const std::string& text) {
    auto file = plot::ParseMeasurementFile(text);
    EXPECT_TRUE(file.ok) << file.failure;
    window = std::make_unique<plotview::PlotWindow>(std::move(file.table), "f.txt");
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    QApplication::setActiveWindow(window.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), 30'000));
  }
  std::pair<double, double> Span() const { return window->Charts().TimeSpan(); }
  std::unique_ptr<plotview::PlotWindow> window;
};

// From the keyboard, wherever the focus is: + and - zoom the time axis
// around its middle, Left and Right move along it, 0 and Home show the
// whole file again; the window's hint names the keys.
TEST(PlotWindow, KeysZoomPanAndResetTheTimeAxis) {
  ShownPlot p(MinuteFile(101, {}));
  const auto [first, last] = p.Span();
  const double full = last - first, middle = (first + last) / 2;
  QTest::keyClick(p.window.get(), Qt::Key_Tab);  // the first stop: Reset zoom
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  const auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };

  key(Qt::Key_Plus);
  EXPECT_DOUBLE_EQ(p.Span().second - p.Span().first, full * 0.8);
  EXPECT_DOUBLE_EQ((p.Span().first + p.Span().second) / 2, middle);
  key(Qt::Key_Equal);  // + without Shift
  const double span = full * 0.64;
  EXPECT_DOUBLE_EQ(p.Span().second - p.Span().first, span);
  key(Qt::Key_Right);
  EXPECT_DOUBLE_EQ(p.Span().first, middle - span / 2 + span * 0.2);
  key(Qt::Key_Left);
  key(Qt::Key_Left);
  EXPECT_DOUBLE_EQ(p.Span().first, middle - span / 2 - span * 0.2);
  key(Qt::Key_Minus);
  EXPECT_DOUBLE_EQ(p.Span().second - p.Span().first, full * 0.8);
  key(Qt::Key_0);
  EXPECT_EQ(p.Span(), std::make_pair(first, last));
  key(Qt::Key_Plus);
  // The charts hold the focus too.
  p.window->findChild<QScrollArea*>()->setFocus(Qt::TabFocusReason);
  key(Qt::Key_Home);
  EXPECT_EQ(p.Span(), std::make_pair(first, last));

  const QString hint = p.window->findChild<QLabel*>("PlotHint")->text();
  for (const char* keys : {"+ / -", "Left / Right", "0 or Home"})
    EXPECT_TRUE(hint.contains(keys)) << keys << " in: " << hint.toStdString();
}

// The legend's "M1 · 4 ERR" is told in words on the line under the charts
// while the cursor is not over them (it shows a row's values there), and
// in the legend's tip; a file without error codes leaves the line empty.
TEST(PlotWindow, TheLegendsErrorCountIsToldUnderTheCharts) {
  ShownPlot p(MinuteFile(30, {3, 4, 10, 20}));
  plotview::PlotCharts& charts = p.window->Charts();
  EXPECT_EQ(charts.LineOf("M1")->name(), "M1 · 4 ERR");
  const QString note = p.window->CursorText();
  EXPECT_TRUE(note.startsWith("4 records of M1 carry an error code in place of a value"))
      << note.toStdString();
  EXPECT_EQ(charts.ChartAt(0)->legend()->toolTip(), note);
  EXPECT_EQ(charts.ChartAt(1)->legend()->toolTip(), "");  // T1: no codes

  auto* view = qobject_cast<QWidget*>(charts.ChartAt(0)->scene()->views().front());
  ASSERT_NE(view, nullptr);
  QTest::mouseMove(view, view->rect().center());
  EXPECT_TRUE(p.window->CursorText().startsWith("2010-7-1"))
      << p.window->CursorText().toStdString();
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(view, &leave);
  EXPECT_EQ(p.window->CursorText(), note);

  ShownPlot clean(MinuteFile(30, {}));
  EXPECT_EQ(clean.window->CursorText(), "");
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
