#include "plotview/plot_charts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeAxis>
#include <QDir>
#include <QImageReader>
#include <QLegend>
#include <QLegendMarker>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <cmath>
#include <cstdlib>

#include "offscreen_app.h"
#include "plot/measurement_reader.h"
#include "plotview/plot_window.h"

namespace {

class PlotChartsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::EnsureOffscreenApplication(); }

  static plot::MeasurementTable Table(const std::string& text) {
    auto result = plot::ParseMeasurementFile(text);
    EXPECT_TRUE(result.ok) << result.failure;
    return std::move(result.table);
  }
};

const std::string kFile =
    "  date      time  \tM1\tM2\tT1\tS1\tAUX_T1\tAUX_P1\t\r\n"
    "2010-7-1  13:0:0 \t20.0\t30.0\t15.0\t300\t10.0\t1013.0\t\r\n"
    "2010-7-1  13:1:0 \tERR003\t30.5\t15.1\t301\tERR00\t1013.1\t\r\n"
    "2010-7-1  13:2:0 \t21.0\t31.0\tERR00\t302\t10.2\t1013.2\t\r\n"
    "2010-7-1  13:3:0 \t21.5\tERR00X\t15.3\t303\t10.3\t1013.3\t\r\n";

std::vector<QString> ChartTitles(const plotview::PlotCharts& charts) {
  std::vector<QString> titles;
  for (int i = 0; i < charts.ChartCount(); ++i)
    titles.push_back(charts.ChartAt(i)->axes(Qt::Vertical).front()->titleText());
  return titles;
}

TEST_F(PlotChartsTest, OneChartPerQuantityOneLinePerChannel) {
  plotview::PlotCharts charts(Table(kFile), "f.txt");
  EXPECT_EQ(ChartTitles(charts), (std::vector<QString>{"moisture", "temperature °C", "conductivity",
                                                      "aux. temp. °C", "aux. pressure"}));
  ASSERT_NE(charts.LineOf("M1"), nullptr);
  EXPECT_EQ(charts.LineOf("M1")->name(), "M1 · 1 ERR");
  EXPECT_EQ(charts.LineOf("S1")->name(), "S1");
  EXPECT_EQ(charts.LineOf("AUX_P1")->count(), 4);
  // The time axes of all but the last chart carry no labels: one shared axis.
  EXPECT_FALSE(qobject_cast<QDateTimeAxis*>(charts.ChartAt(0)->axes(Qt::Horizontal).front())->labelsVisible());
  EXPECT_TRUE(qobject_cast<QDateTimeAxis*>(charts.ChartAt(4)->axes(Qt::Horizontal).front())->labelsVisible());
}

TEST_F(PlotChartsTest, ErrorCodesAreGapsWithMarkers) {
  plotview::PlotCharts charts(Table(kFile), "f.txt");
  const auto points = charts.LineOf("M1")->points();
  ASSERT_EQ(points.size(), 4);
  EXPECT_EQ(points[0].y(), 20.0);
  EXPECT_TRUE(std::isnan(points[1].y()));
  EXPECT_EQ(points[1].x(), charts.RowPosition(1));
  EXPECT_EQ(charts.ErrorMarkersOf("M1")->count(), 1);
  EXPECT_EQ(charts.ErrorMarkersOf("M1")->points()[0].x(), charts.RowPosition(1));
  EXPECT_EQ(charts.ErrorMarkersOf("M2")->count(), 1);
  EXPECT_EQ(charts.ErrorMarkersOf("S1")->count(), 0);
}

TEST_F(PlotChartsTest, ZoomAndPanKeepEveryChartOnOneSpanInsideTheFile) {
  plotview::PlotCharts charts(Table(kFile), "f.txt");
  const double first = charts.RowPosition(0), last = charts.RowPosition(3);
  EXPECT_EQ(charts.TimeSpan(), std::make_pair(first, last));
  charts.SetTimeSpan(first + 30e3, first + 90e3);
  for (int i = 0; i < charts.ChartCount(); ++i) {
    auto* axis = qobject_cast<QDateTimeAxis*>(charts.ChartAt(i)->axes(Qt::Horizontal).front());
    EXPECT_EQ(axis->min().toMSecsSinceEpoch(), static_cast<qint64>(first + 30e3)) << i;
    EXPECT_EQ(axis->max().toMSecsSinceEpoch(), static_cast<qint64>(first + 90e3)) << i;
  }
  charts.Pan(-3600e3);  // no further than the first row
  EXPECT_EQ(charts.TimeSpan(), std::make_pair(first, first + 60e3));
  charts.ZoomAround(first, 0.5);
  EXPECT_EQ(charts.TimeSpan(), std::make_pair(first, first + 30e3));
  charts.ZoomAround(first, 100);  // no further out than the whole file
  EXPECT_EQ(charts.TimeSpan(), std::make_pair(first, last));
  charts.SetTimeSpan(first + 30e3, first + 90e3);
  charts.ResetZoom();
  EXPECT_EQ(charts.TimeSpan(), std::make_pair(first, last));
}

TEST_F(PlotChartsTest, LegendClickHidesAndShowsAChannel) {
  plotview::PlotCharts charts(Table(kFile), "f.txt");
  QLineSeries* m1 = charts.LineOf("M1");
  const auto markers = charts.ChartAt(0)->legend()->markers(m1);
  ASSERT_EQ(markers.size(), 1);
  // The legend puts its entries up when the events are delivered.
  emit markers[0]->clicked();
  QCoreApplication::processEvents();
  EXPECT_FALSE(m1->isVisible());
  EXPECT_FALSE(charts.ErrorMarkersOf("M1")->isVisible());
  // The legend entry stays, to bring the channel back.
  EXPECT_TRUE(markers[0]->isVisible());
  emit markers[0]->clicked();
  QCoreApplication::processEvents();
  EXPECT_TRUE(m1->isVisible());
  EXPECT_TRUE(charts.ErrorMarkersOf("M1")->isVisible());
  // The error markers have no legend entry of their own.
  EXPECT_FALSE(charts.ChartAt(0)->legend()->markers(charts.ErrorMarkersOf("M1"))[0]->isVisible());
}

TEST_F(PlotChartsTest, ValuesUnderTheCursorAreTheNearestRowAsWritten) {
  plotview::PlotCharts charts(Table(kFile), "f.txt");
  EXPECT_EQ(charts.ValuesAt(charts.RowPosition(1) + 20e3),
            "2010-7-1  13:1:0   M1 ERR003   M2 30.5   T1 15.1   S1 301   AUX_T1 ERR00   AUX_P1 1013.1");
  EXPECT_TRUE(charts.ValuesAt(charts.RowPosition(3) + 1e9).startsWith("2010-7-1  13:3:0   M1 21.5"));
  EXPECT_TRUE(charts.ValuesAt(0).startsWith("2010-7-1  13:0:0 "));
}

TEST_F(PlotChartsTest, AFullFlashIsThinnedToTheChartsWidth) {
  std::string text = "  date      time  \tM1\tT1\t\r\n";
  for (int i = 0; i < 200000; ++i) {
    const int minutes = i;
    text += "2011-" + std::to_string(1 + minutes / 40320 % 12) + "-" + std::to_string(1 + minutes / 1440 % 28) +
            "  " + std::to_string(minutes / 60 % 24) + ":" + std::to_string(minutes % 60) + ":0 \t" +
            std::to_string(i % 50) + ".0\t" + (i % 1000 == 0 ? "ERR00" : "12.5") + "\t\r\n";
  }
  plotview::PlotCharts charts(Table(text), "f.txt");
  const QImage image = charts.Render(QSize(1000, 600));
  EXPECT_EQ(image.size(), QSize(1000, 600));
  EXPECT_LT(charts.LineOf("M1")->count(), 3 * 1000 + 6);
  EXPECT_GT(charts.LineOf("M1")->count(), 500);
  EXPECT_EQ(charts.LineOf("T1")->name(), "T1 · 200 ERR");
  EXPECT_GT(charts.ErrorMarkersOf("T1")->count(), 100);
}

TEST_F(PlotChartsTest, AHeadLineAloneGivesEmptyChartsWithTheChannelNames) {
  plotview::PlotCharts charts(Table("  date      time  \tM1\tM2\tT1\t\r\n"), "f.txt");
  EXPECT_EQ(charts.ChartCount(), 2);
  EXPECT_EQ(charts.LineOf("M2")->name(), "M2");
  EXPECT_EQ(charts.LineOf("M2")->count(), 0);
  EXPECT_EQ(charts.Render(QSize(600, 400)).size(), QSize(600, 400));
}

TEST_F(PlotChartsTest, WindowSavesThePngOrSaysWhyNot) {
  plotview::PlotWindow window(Table(kFile), "/some/where/f.txt");
  EXPECT_EQ(window.windowTitle(), "Plot - f.txt");
  const QString path = QDir::temp().filePath("plot_window_test.png");
  QString failure;
  ASSERT_TRUE(window.SaveAsPng(path, &failure)) << failure.toStdString();
  EXPECT_TRUE(QImageReader(path).canRead());
  QFile::remove(path);
  EXPECT_FALSE(window.SaveAsPng("/no/such/folder/x.png", &failure));
  EXPECT_TRUE(failure.startsWith("cannot save /no/such/folder/x.png")) << failure.toStdString();
}

}  // namespace
