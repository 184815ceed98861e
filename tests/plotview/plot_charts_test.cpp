#include "plotview/plot_charts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeAxis>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImageReader>
#include <QKeyEvent>
#include <QLegend>
#include <QLegendMarker>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <cmath>
#include <cstdlib>

#include "offscreen_app.h"
#include "plot/measurement_reader.h"
#include "plotview/plot_window.h"

namespace {

// Qt widgets and charts need a QApplication before the first of them is made. GoogleTest runs
// SetUpTestSuite once, ahead of the suite's first test, and the application it makes is left alive
// for the tests that follow.
class PlotChartsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::EnsureOffscreenApplication(); }

  // Uses EXPECT and not ASSERT because a fatal assertion can't be used in a function that returns
  // a value. A text that fails to parse therefore marks the test as failed but still hands back a
  // table.
  static plot::MeasurementTable Table(const std::string& text) {
    auto result = plot::ParseMeasurementFile(text);
    EXPECT_TRUE(result.ok) << result.failure;
    return std::move(result.table);
  }
};

// Four rows, one minute apart. M1 and AUX_T1 have an error in row 1, T1 in row 2 and M2 in row 3;
// S1 and AUX_P1 have none, which gives the tests channels with and without markers.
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

// Six channels make five charts, since M1 and M2 share the moisture chart. An error count is added
// to a line's name just when there are errors: "M1 · 1 ERR", but plain "S1".
TEST_F(PlotChartsTest, OneChartPerQuantityOneLinePerChannel) {
  plotview::PlotCharts charts(Table(kFile), "f.txt");
  EXPECT_EQ(ChartTitles(charts),
            (std::vector<QString>{"moisture %", "temperature °C", "conductivity", "aux. temp. °C",
                                  "aux. pressure"}));
  ASSERT_NE(charts.LineOf("M1"), nullptr);
  EXPECT_EQ(charts.LineOf("M1")->name(), "M1 · 1 ERR");
  EXPECT_EQ(charts.LineOf("S1")->name(), "S1");
  EXPECT_EQ(charts.LineOf("AUX_P1")->count(), 4);
  // The time axes of all but the last chart carry no labels: one shared axis.
  EXPECT_FALSE(qobject_cast<QDateTimeAxis*>(charts.ChartAt(0)->axes(Qt::Horizontal).front())
                   ->labelsVisible());
  EXPECT_TRUE(qobject_cast<QDateTimeAxis*>(charts.ChartAt(4)->axes(Qt::Horizontal).front())
                  ->labelsVisible());
}

TEST_F(PlotChartsTest, ErrorCodesAreGapsWithMarkers) {
  plotview::PlotCharts charts(Table(kFile), "f.txt");
  const auto points = charts.LineOf("M1")->points();
  // The error row keeps its point, with a NaN for its value, so there are four points for four
  // rows. The NaN breaks the line at row 1, and a separate series marks the same position.
  ASSERT_EQ(points.size(), 4);
  EXPECT_EQ(points[0].y(), 20.0);
  EXPECT_TRUE(std::isnan(points[1].y()));
  EXPECT_EQ(points[1].x(), charts.RowPosition(1));
  EXPECT_EQ(charts.ErrorMarkersOf("M1")->count(), 1);
  EXPECT_EQ(charts.ErrorMarkersOf("M1")->points()[0].x(), charts.RowPosition(1));
  EXPECT_EQ(charts.ErrorMarkersOf("M2")->count(), 1);
  EXPECT_EQ(charts.ErrorMarkersOf("S1")->count(), 0);
}

// The rows span 180,000 ms. The steps build on each other: a window of 60 s is panned against the
// start of the file with its width kept, halved to 30 s, then widened by 100, which would be 3,000
// s and is cut back to the whole file.
TEST_F(PlotChartsTest, ZoomAndPanKeepEveryChartOnOneSpanInsideTheFile) {
  plotview::PlotCharts charts(Table(kFile), "f.txt");
  const double first = charts.RowPosition(0), last = charts.RowPosition(3);
  EXPECT_EQ(charts.TimeSpan(), std::make_pair(first, last));
  charts.SetTimeSpan(first + 30e3, first + 90e3);
  for (int i = 0; i < charts.ChartCount(); ++i) {
    auto* axis = qobject_cast<QDateTimeAxis*>(charts.ChartAt(i)->axes(Qt::Horizontal).front());
    // Row positions are in milliseconds since the epoch, so they compare directly with what the
    // axis reports. Checking each chart's axis catches one that was left behind on its old span.
    EXPECT_EQ(axis->min().toMSecsSinceEpoch(), static_cast<qint64>(first + 30e3)) << i;
    EXPECT_EQ(axis->max().toMSecsSinceEpoch(), static_cast<qint64>(first + 90e3)) << i;
  }
  charts.Pan(-3600e3);  // no further than the first row
  EXPECT_EQ(charts.TimeSpan(), std::make_pair(first, first + 60e3));
  charts.ZoomAround(first, 0.5);
  EXPECT_EQ(charts.TimeSpan(), std::make_pair(first, first + 30e3));
  charts.ZoomAround(first, 100);  // no further out than the whole file
  EXPECT_EQ(charts.TimeSpan(), std::make_pair(first, last));
  // The span is already the whole file here, so it is narrowed again to give ResetZoom something
  // to undo.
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
  // The effect of the click is looked at after pending events have been delivered; without this
  // the legend could still be in its earlier state.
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

// The first position lies 20 s after row 1 and 40 s before row 2, so row 1 is nearest. Positions
// beyond either end take the last or the first row. Error codes appear in the text in place of
// values.
TEST_F(PlotChartsTest, ValuesUnderTheCursorAreTheNearestRowAsWritten) {
  plotview::PlotCharts charts(Table(kFile), "f.txt");
  EXPECT_EQ(
      charts.ValuesAt(charts.RowPosition(1) + 20e3),
      "2010-7-1  13:1:0   M1 ERR003   M2 30.5   T1 15.1   S1 301   AUX_T1 ERR00   AUX_P1 1013.1");
  EXPECT_TRUE(
      charts.ValuesAt(charts.RowPosition(3) + 1e9).startsWith("2010-7-1  13:3:0   M1 21.5"));
  EXPECT_TRUE(charts.ValuesAt(0).startsWith("2010-7-1  13:0:0 "));
}

TEST_F(PlotChartsTest, TheValuesUnderTheCursorLeaveOutAHiddenChannel) {
  plotview::PlotCharts charts(Table(kFile), "f.txt");
  emit charts.ChartAt(1)->legend()->markers(charts.LineOf("T1"))[0]->clicked();
  emit charts.ChartAt(0)->legend()->markers(charts.LineOf("M2"))[0]->clicked();
  QCoreApplication::processEvents();
  EXPECT_EQ(charts.ValuesAt(charts.RowPosition(1)),
            "2010-7-1  13:1:0   M1 ERR003   S1 301   AUX_T1 ERR00   AUX_P1 1013.1");
  emit charts.ChartAt(1)->legend()->markers(charts.LineOf("T1"))[0]->clicked();
  QCoreApplication::processEvents();
  EXPECT_EQ(charts.ValuesAt(charts.RowPosition(1)),
            "2010-7-1  13:1:0   M1 ERR003   T1 15.1   S1 301   AUX_T1 ERR00   AUX_P1 1013.1");
}

TEST_F(PlotChartsTest, APauseInTheRecordingBreaksTheLines) {
  plotview::PlotCharts charts(Table("  date      time  \tT1\t\r\n"
                                    "2010-7-1  13:0:0 \t15.0\t\r\n2010-7-1  13:10:0 \t15.1\t\r\n"
                                    "2010-7-1  13:20:0 \t15.2\t\r\n2011-3-1  8:0:0 \t9.0\t\r\n"
                                    "2011-3-1  8:10:0 \t9.1\t\r\n"),
                              "f.txt");
  const auto points = charts.LineOf("T1")->points();
  ASSERT_EQ(points.size(), 6);
  EXPECT_TRUE(std::isnan(points[3].y()));
  EXPECT_EQ(points[4].y(), 9.0);
}

// One row a minute for 200,000 minutes. The line must shrink to fewer points than 3,006 for a
// picture 1,000 wide, yet keep more than 500 so that its shape is not lost.
TEST_F(PlotChartsTest, AFullFlashIsThinnedToTheChartsWidth) {
  std::string text = "  date      time  \tM1\tT1\t\r\n";
  for (int i = 0; i < 200000; ++i) {
    const int minutes = i;
    // Months are cut to 28 days, 40,320 minutes, so the date exists whichever month it falls in.
    // The last row, minute 199,999, becomes 2011-5-27 21:19, so the month never wraps and the
    // times keep rising.
    text += "2011-" + std::to_string(1 + minutes / 40320 % 12) + "-" +
            std::to_string(1 + minutes / 1440 % 28) + "  " + std::to_string(minutes / 60 % 24) +
            ":" + std::to_string(minutes % 60) + ":0 \t" + std::to_string(i % 50) + ".0\t" +
            (i % 1000 == 0 ? "ERR00" : "12.5") + "\t\r\n";
  }
  plotview::PlotCharts charts(Table(text), "f.txt");
  const QImage image = charts.Render(QSize(1000, 600));
  EXPECT_EQ(image.size(), QSize(1000, 600));
  EXPECT_LT(charts.LineOf("M1")->count(), 3 * 1000 + 6);
  EXPECT_GT(charts.LineOf("M1")->count(), 500);
  // Rows 0, 1000 and so on up to 199,000 carry the error, which makes 200. The name must give this
  // full count, while the markers drawn may be fewer.
  EXPECT_EQ(charts.LineOf("T1")->name(), "T1 · 200 ERR");
  EXPECT_GT(charts.ErrorMarkersOf("T1")->count(), 100);
}

// A file without rows has no first or last time to span, yet the charts must still be made from
// the channel names and be able to draw.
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
  // The folder is gone (a temporary file of the archive's series): the
  // name alone, in the current folder.
  EXPECT_EQ(window.ProposedPngPath(), "f.png");
  const QString beside = QDir::temp().filePath("T12345FE_2006_4_8_9_0_0.txt");
  EXPECT_EQ(plotview::PlotWindow(Table(kFile), beside).ProposedPngPath(),
            QDir::temp().filePath("T12345FE_2006_4_8_9_0_0.png"));
  const QString path = QDir::temp().filePath("plot_window_test.png");
  QString failure;
  ASSERT_TRUE(window.SaveAsPng(path, &failure)) << failure.toStdString();
  EXPECT_TRUE(QImageReader(path).canRead());
  QFile::remove(path);
  EXPECT_FALSE(window.SaveAsPng("/no/such/folder/x.png", &failure));
  EXPECT_TRUE(failure.startsWith("cannot save /no/such/folder/x.png")) << failure.toStdString();
}

// A file of `channels` channels of each quantity given, the odd ones with
// an error code (so their names are the longer "M3 · 1 ERR").
std::string FileOfChannels(const std::vector<std::string>& quantities, int channels) {
  // The head and the rows loop over quantities and channels in the same nesting. The two must stay
  // alike, or values would land under another channel's name.
  std::string head = "  date      time  \t";
  for (const auto& q : quantities)
    for (int c = 1; c <= channels; ++c) head += q + std::to_string(c) + "\t";
  std::string text = head + "\r\n";
  for (int row = 0; row < 4; ++row) {
    text += "2010-7-1  13:" + std::to_string(row) + ":0 \t";
    for (const auto& q : quantities) {
      for (int c = 1; c <= channels; ++c) {
        // One error at most for a channel: row 1 of channels 1, 3, 5 and so on. With c = 3 the
        // rows read 13.5, the code, 13.5, 13.5.
        const bool error = row == 1 && c % 2 == 1;
        const char* code = q == "M" || q == "E" ? "ERR003" : "ERR00";
        text += (error ? std::string(code) : std::to_string(10 + c) + ".5") + "\t";
      }
    }
    text += "\r\n";
  }
  return text;
}

// Five quantities give five charts. "E" is not among them and is tried in place of "M" in the test
// of the axis titles.
const std::vector<std::string> kAllQuantities = {"M", "T", "S", "AUX_T", "AUX_P"};

// The text items of a chart's scene that show exactly `text`.
std::vector<QGraphicsTextItem*> TextItems(QChart* chart, const QString& text) {
  // Matches the complete text, so a label shortened with an ellipsis is not found. That is how the
  // callers tell a whole label from a cut one.
  std::vector<QGraphicsTextItem*> found;
  for (QGraphicsItem* item : chart->scene()->items()) {
    auto* text_item = dynamic_cast<QGraphicsTextItem*>(item);
    if (text_item != nullptr && text_item->isVisible() && text_item->toPlainText() == text)
      found.push_back(text_item);
  }
  return found;
}

// Every line's legend entry: shown, with the line's name and colour, drawn
// whole inside the legend's box, which lies inside the chart.
void ExpectEveryLegendEntryShown(const plotview::PlotCharts& charts, int channels) {
  // Expects charts that have already been laid out, by Render or by a shown window. An ASSERT that
  // fails in here leaves this function but not the calling test.
  for (int i = 0; i < charts.ChartCount(); ++i) {
    QChart* chart = charts.ChartAt(i);
    QLegend* legend = chart->legend();
    const QRectF box = legend->sceneBoundingRect();
    EXPECT_TRUE(chart->sceneBoundingRect().contains(box)) << i;
    int lines = 0;
    for (QAbstractSeries* series : chart->series()) {
      auto* line = qobject_cast<QLineSeries*>(series);
      // The error markers are scatter series in the same chart; they have no visible legend entry
      // and must not count as lines.
      if (line == nullptr || qobject_cast<QScatterSeries*>(series) != nullptr) continue;
      ++lines;
      SCOPED_TRACE(line->name().toStdString());
      const auto markers = legend->markers(line);
      ASSERT_EQ(markers.size(), 1);
      EXPECT_TRUE(markers[0]->isVisible());
      EXPECT_EQ(markers[0]->label(), line->name());
      EXPECT_EQ(markers[0]->brush().color(), line->color());
      const auto labels = TextItems(chart, line->name());
      ASSERT_EQ(labels.size(), 1u) << "the label is not drawn whole";
      // The entry: the colour square and the label.
      const QRectF entry = labels[0]->parentItem()->sceneBoundingRect();
      EXPECT_TRUE(box.contains(entry))
          << "entry " << entry.x() << "," << entry.y() << " " << entry.width() << "x"
          << entry.height() << " outside the legend at " << box.x() << "," << box.y() << " "
          << box.width() << "x" << box.height();
    }
    // Without this count a chart that had lost its lines would pass, as the loop above would have
    // nothing to check.
    EXPECT_EQ(lines, channels) << i;
  }
}

TEST_F(PlotChartsTest, EveryChannelKeepsItsLegendEntryNameAndColour) {
  for (int channels = 1; channels <= 8; ++channels) {
    SCOPED_TRACE(std::to_string(channels) + " channels a quantity");
    plotview::PlotCharts charts(Table(FileOfChannels(kAllQuantities, channels)), "f.txt");
    charts.Render(QSize(1100, 700));
    ASSERT_EQ(charts.ChartCount(), 5);
    for (int c = 1; c <= channels; ++c) {
      const QString head = QString("M%1").arg(c);
      EXPECT_EQ(charts.LineOf(head)->name(), c % 2 == 1 ? head + " · 1 ERR" : head);
      // Colour follows the channel's number and not its quantity, so M3 and AUX_P3 look alike
      // across the charts.
      EXPECT_EQ(charts.LineOf(head)->color(), charts.LineOf(QString("AUX_P%1").arg(c))->color())
          << c;
    }
    ExpectEveryLegendEntryShown(charts, channels);
  }
}

TEST_F(PlotChartsTest, ValueAxesCarryTheirUnitsWhole) {
  struct Case {
    const char* head;
    const char* title;
  };
  const Case cases[] = {
      {"M", "moisture %"},   {"E", "permittivity"},      {"T", "temperature °C"},
      {"S", "conductivity"}, {"AUX_T", "aux. temp. °C"}, {"AUX_P", "aux. pressure"},
  };
  for (const auto& c : cases) {
    // Beside four other quantities in a low picture, where a title has the
    // least room.
    std::vector<std::string> quantities = {c.head};
    // The head under test is not added twice, and "M" is left out beside "E". Each case thus has
    // five quantities; "E" with all the others would make six and break the chart count below.
    for (const auto& other : kAllQuantities)
      if (other != c.head && !(other == "M" && std::string(c.head) == "E"))
        quantities.push_back(other);
    plotview::PlotCharts charts(Table(FileOfChannels(quantities, 4)), "f.txt");
    charts.Render(QSize(900, 300));
    ASSERT_EQ(charts.ChartCount(), 5) << c.head;
    QChart* chart = charts.LineOf(QString(c.head) + "1")->chart();
    EXPECT_EQ(chart->axes(Qt::Vertical).front()->titleText(), c.title);
    EXPECT_EQ(TextItems(chart, c.title).size(), 1u) << c.title << ": cut";
  }
}

TEST_F(PlotChartsTest, EscAndCtrlWCloseTheWindowAndNoScrollBarShowsWhereTheScreenHasRoom) {
  for (const QKeySequence key :
       {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    SCOPED_TRACE(key.toString().toStdString());
    auto* window = new plotview::PlotWindow(Table(kFile), "f.txt");
    QPointer<plotview::PlotWindow> alive(window);
    window->show();
    for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
    auto* scroll = window->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    QKeyEvent press(QEvent::ShortcutOverride, key[0].key(), key[0].keyboardModifiers());
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent key_press(QEvent::KeyPress, key[0].key(), key[0].keyboardModifiers());
    QCoreApplication::sendEvent(window, &key_press);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());  // closed, and so deleted
    delete alive.data();
  }
}

// The window is centred on the parent, or on the screen if there is none, then pushed back inside.
// For the parent at the right edge, centring gives x = 1500 + (400 - 1100) / 2 = 1150, but 1920 -
// 1100 = 820 is the furthest that fits; y comes to -230 and is raised to 0. A size beyond the
// screen's is cut first, as 1100 high becomes 1000 under the task bar.
TEST(PlaceWindow, OnTheScreenCentredOnTheParentNeverLargerThanTheScreen) {
  struct Case {
    const char* name;
    QSize wanted;
    QRect screen, parent, placed;
  };
  const QRect screen(0, 0, 1920, 1040);
  const Case cases[] = {
      {"no parent: the screen's middle", {1100, 760}, screen, {}, {410, 140, 1100, 760}},
      {"centred on the parent", {1100, 760}, screen, {500, 100, 1000, 800}, {450, 120, 1100, 760}},
      {"a parent at the right edge", {1100, 760}, screen, {1500, 0, 400, 300}, {820, 0, 1100, 760}},
      {"a parent partly off the top left",
       {1100, 760},
       screen,
       {-300, -200, 400, 300},
       {0, 0, 1100, 760}},
      {"a small screen", {1100, 760}, {0, 0, 800, 600}, {100, 100, 400, 300}, {0, 0, 800, 600}},
      {"a screen right of another",
       {1100, 760},
       {1920, 0, 1280, 1000},
       {2000, 600, 600, 400},
       {1920, 240, 1100, 760}},
      {"a task bar above", {1100, 1100}, {0, 40, 1920, 1000}, {}, {410, 40, 1100, 1000}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plotview::PlaceWindow(c.wanted, c.screen, c.parent), c.placed) << c.name;
}

TEST_F(PlotChartsTest, WindowOpensOnTheParentsScreenAndFitsIt) {
  QWidget parent;
  parent.setGeometry(40, 60, 500, 400);
  parent.show();
  QScreen* screen = parent.screen();
  ASSERT_NE(screen, nullptr);
  // The area less task bars and the like, which is what the window has to fit into. The assertion
  // below makes sure the screen is tight enough for the test to prove something.
  const QRect available = screen->availableGeometry();
  // The off-screen platform's screen is narrower than the window would be.
  ASSERT_LT(available.width(), 1100);
  // Forty channels, so the legends and the line of values are as wide as this suite makes them.
  // The geometry must already fit before the window is shown.
  plotview::PlotWindow window(Table(FileOfChannels(kAllQuantities, 8)), "f.txt", &parent);
  EXPECT_EQ(window.screen(), screen);
  EXPECT_TRUE(available.contains(window.geometry()))
      << window.geometry().x() << "," << window.geometry().y() << " " << window.width() << "x"
      << window.height();
  // Its least size too: nothing in it (the charts of 40 channels, a long
  // line of values under the cursor) makes it larger than the screen.
  window.show();
  // The charts grow to their least heights over a few rounds of layout.
  for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
  EXPECT_LE(window.minimumSizeHint().height(), available.height());
  EXPECT_LE(window.minimumSizeHint().width(), available.width());
  EXPECT_TRUE(available.contains(window.geometry()));
  ExpectEveryLegendEntryShown(window.Charts(), 8);
}

}  // namespace
