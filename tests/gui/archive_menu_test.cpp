// The menu "Archive" of the real window on the simulated logger (the
// in-memory line, virtual time): a sync in its progress dialog and its
// Cancel, the table of the archive's series, the export (the same file as
// `datalogger-cli export` writes) and the plot of a series.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "app/sync_mismatch.h"
#include "archive/archive.h"
#include "exports/series_channels.h"
#include "gui/form_view.h"
#include "gui/qt_services.h"
#include "gui/sync_dialog.h"
#include "gui/window_memory.h"
#include "gui/window_menus.h"
#include "logger/flash_block.h"
#include "logger/utc_time.h"
#include "operator_words.h"
#include "plotview/plot_charts.h"
#include "plotview/plot_window.h"
#include "port/clock.h"
#include "port/memory_port.h"
#include "sim/sim_bus.h"
#include "sim/sim_flash.h"
#include "stations/station_file.h"
#include "support/e2e.h"
#include "support/form_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kSecondStart = 196500000;  // after FiveQuantitySeries(0, 200)

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The window with its menus on the in-memory line; the logger at 254 holds
// two series. The current folder is a fresh one, the archive in it.
struct ArchiveWindow {
  ArchiveWindow() : device(bus.AddDevice(254, "T12345FE")) {
    device.flash.Record(sim::FiveQuantitySeries(0, 200));
    device.flash.Record(sim::FiveQuantitySeries(1, 150, kSecondStart));
    app::FormOptions options;
    options.startup_device = testing_support::kTestDevice;
    options.archive = archive_path.string();
    form = std::make_unique<app::TForm1>(
        services, clock,
        std::make_unique<port::MemoryPort>(line, &bus, testing_support::kTestDevice), options);
    view = std::make_unique<gui::FormView>(*form, services);
    services.SetView(view.get());
    gui::AddWindowMenus(*view);
    view->Run([this] { form->Create(); });
    view->show();
  }
  ~ArchiveWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (qobject_cast<plotview::PlotWindow*>(window) != nullptr) delete window;
    form->Destroy();
    services.SetView(nullptr);
  }
  QAction* Action(const char* name) {
    auto* action = view->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(action, nullptr) << name;
    return action;
  }
  QDialog* Dialog(const char* name) { return view->findChild<QDialog*>(QString::fromLatin1(name)); }
  template <typename Widget>
  Widget* In(QDialog* dialog, const char* name) {
    auto* widget =
        dialog != nullptr ? dialog->findChild<Widget*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  std::unique_ptr<archive::Archive> Archive() const {
    return archive::OpenArchive(archive_path.string(), {.access = archive::Access::kRead});
  }
  // The sync from the menu; the dialog stays open with its outcome.
  QDialog* Sync(const char* action) {
    Action(action)->trigger();
    QDialog* dialog = Dialog("ArchiveSync");
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }
  QTableWidget* SeriesTable() {
    Action("ArchiveSeries")->trigger();
    return In<QTableWidget>(Dialog("SeriesInArchive"), "ArchiveSeriesTable");
  }

  testing_support::TempCurrentDir folder;
  fs::path archive_path = folder.path() / "archive.sqlite";
  port::VirtualClock clock;
  port::MemoryLine line{clock};
  sim::SimBus bus;
  sim::SimDevice& device;
  gui::QtServices services;
  std::unique_ptr<app::TForm1> form;
  std::unique_ptr<gui::FormView> view;
};

std::vector<std::vector<std::string>> Rows(const QTableWidget* table) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < table->rowCount(); ++r) {
    rows.emplace_back();
    for (int c = 0; c < table->columnCount(); ++c)
      rows.back().push_back(table->item(r, c) != nullptr ? table->item(r, c)->text().toStdString()
                                                         : "");
  }
  return rows;
}

std::vector<std::string> Heads(const QTableWidget* table) {
  std::vector<std::string> heads;
  for (int c = 0; c < table->columnCount(); ++c)
    heads.push_back(table->horizontalHeaderItem(c)->text().toStdString());
  return heads;
}

TEST(ArchiveMenu, SitsBetweenViewAndHelpWithItsItems) {
  ArchiveWindow w;
  QStringList titles;
  for (QAction* menu : w.view->menuBar()->actions()) titles << menu->text();
  ASSERT_GE(titles.size(), 3);
  EXPECT_EQ(titles.mid(titles.size() - 3), (QStringList{"&View", "Arch&ive", "&Help"}));
  QMenu* archive = w.view->menuBar()->actions()[titles.size() - 2]->menu();
  ASSERT_NE(archive, nullptr);
  QStringList items;
  for (QAction* item : archive->actions()) items << (item->isSeparator() ? "-" : item->text());
  EXPECT_EQ(items,
            (QStringList{"&Sync logger", "Sync &all devices on the bus", "-", "&Open archive...",
                         "Statio&n...", "-", "S&eries in the archive...", "S&tation status..."}));
}

// While the sync runs the dialog shows the series under way, its blocks
// and pace; at its end every series it worked on and what it collected.
TEST(ArchiveMenu, SyncLoggerShowsItsProgressThenWhatItCollected) {
  ArchiveWindow w;
  QStringList stages, paces;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QDialog* dialog = w.Dialog("ArchiveSync")) {
      stages << w.In<QLabel>(dialog, "SyncStage")->text();
      paces << w.In<QLabel>(dialog, "SyncPace")->text();
    }
  });
  watch.start(0);
  QDialog* dialog = w.Sync("SyncLogger");
  watch.stop();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  ASSERT_FALSE(stages.isEmpty());
  EXPECT_EQ(stages.front(), "Searching the bus...");
  EXPECT_TRUE(std::any_of(stages.begin(), stages.end(), [](const QString& s) {
    return s.startsWith("T12345FE: ") && s.endsWith(" blocks");
  })) << stages.back().toStdString();
  EXPECT_TRUE(std::any_of(paces.begin(), paces.end(), [](const QString& p) {
    return p.contains(" blocks/s, ") && p.endsWith(" left");
  }));

  const auto* table = w.In<QTableWidget>(dialog, "SyncSeries");
  EXPECT_EQ(Heads(table), (std::vector<std::string>{"Logger", "Series", "Records new",
                                                    "Records in all", "Outcome", "Archive id"}));
  const auto stored = w.Archive()->ListSeries();
  ASSERT_EQ(stored.size(), 2u);
  // The series by the logger's own numbers (the older one 1), the
  // archive's ids only under their name.
  EXPECT_EQ(Rows(table),
            (std::vector<std::vector<std::string>>{
                {"T12345FE", "1", "200", "200", "complete", std::to_string(stored[0].id)},
                {"T12345FE", "0", "150", "150", "complete", std::to_string(stored[1].id)}}));
  EXPECT_EQ(w.In<QLabel>(dialog, "SyncEnd")->text(), "2 series, 350 records new");
  EXPECT_FALSE(w.In<QPushButton>(dialog, "SyncCancel")->isVisible());
  EXPECT_FALSE(w.In<QProgressBar>(dialog, "SyncGauge")->isVisible());
  QPushButton* close = w.In<QPushButton>(dialog, "SyncClose");
  ASSERT_TRUE(close->isVisible());
  QTest::mouseClick(close, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(w.Dialog("ArchiveSync"), nullptr);
}

// After a sync the archive's table names each series by the logger's own
// number, the archive's id only under its name; a series no sync of this
// run met is told by its first sector and record, not by a number made up.
// The window's series list tells each series' records.
TEST(ArchiveMenu, TheLoggersOwnNumbersInTheTableAndTheRecordsInTheSeriesList) {
  ArchiveWindow w;
  w.view->Run([&] { w.form->search.Click(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.form->ComboBox1.Text() == "T12345FE"; }, 30'000));
  w.Sync("SyncLogger")->close();
  const auto stored = w.Archive()->ListSeries();
  ASSERT_EQ(stored.size(), 2u);
  {
    // A series of another logger, stored by an earlier run.
    const auto store = archive::OpenArchive(w.archive_path.string());
    store->AddSeries({"T0000009", 7, kSecondStart}, {});
  }
  QTableWidget* table = w.SeriesTable();
  ASSERT_NE(table, nullptr);
  const auto heads = Heads(table);
  ASSERT_EQ(heads.size(), 12u);
  EXPECT_EQ(heads[0], "Series");
  EXPECT_EQ(heads[9], "First sector");
  EXPECT_EQ(heads[10], "Archive id");
  const auto rows = Rows(table);
  ASSERT_EQ(rows.size(), 3u);
  const std::vector<std::vector<std::string>> numbering{
      {"1", "0", std::to_string(stored[0].id)},  // the older series
      {"0", "1", std::to_string(stored[1].id)},
      {"-", "7", std::to_string(stored[1].id + 1)}};
  for (std::size_t r = 0; r < rows.size(); ++r)
    EXPECT_EQ((std::vector<std::string>{rows[r][0], rows[r][9], rows[r][10]}), numbering[r]);

  w.view->Run([&] { w.form->read_info.Click(); });
  auto* series = qobject_cast<QComboBox*>(w.view->Widget("memory"));
  ASSERT_EQ(series->count(), 2);
  EXPECT_EQ(series->itemData(0, Qt::ToolTipRole).toString().toStdString(),
            "series 0 of T12345FE: from sector 1, " +
                std::to_string(w.form->RecordedSeries()[0].BlockCount) +
                " blocks\nin the archive (archive id " + std::to_string(stored[1].id) + ")" +
                ": 2006-03-24 07:20:00 to 2006-03-25 08:10:00, 150 records");
  EXPECT_TRUE(series->itemData(1, Qt::ToolTipRole)
                  .toString()
                  .endsWith("2006-03-18 12:00:00 to 2006-03-19 21:10:00, 200 records"));
}

// A series that ended in "archive mismatch" keeps that outcome, and the
// dialog names the series and the way out beneath the table.
TEST(ArchiveMenu, AnArchiveMismatchSaysWhatToDoNext) {
  QWidget parent;
  gui::SyncDialog dialog(app::SyncScope::current_device, &parent);
  app::ArchiveSync sync;
  collect::LoggerSync logger;
  logger.logger = "T12345FE";
  logger.series_listed = 2;
  collect::SeriesSync mismatch;
  mismatch.logger = "T12345FE";
  mismatch.series = 4;
  mismatch.first_time = 196000000;
  mismatch.records_total = 200;
  mismatch.error = collect::SyncEnd::archive_mismatch;
  collect::SeriesSync complete = mismatch;
  complete.series = 5;
  complete.error = devlink::Outcome::ok;
  logger.series = {mismatch, complete};
  sync.report.loggers.push_back(logger);
  dialog.Finish(sync);
  const auto* table = dialog.findChild<QTableWidget*>("SyncSeries");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->item(0, 4)->text(), "archive mismatch");
  EXPECT_EQ(table->item(0, 4)->toolTip().toStdString(), app::MismatchAdvice(mismatch));
  EXPECT_EQ(table->item(1, 4)->toolTip(), "");
  const auto* advice = dialog.findChild<QLabel*>("SyncAdvice");
  ASSERT_NE(advice, nullptr);
  EXPECT_FALSE(advice->isHidden());
  EXPECT_EQ(advice->text().toStdString(), "archive mismatch in " + app::MismatchAdvice(mismatch));
}

// The file dialog that `open` brings up, answered with `chosen` as an
// operator types it; false when none came.
bool ChooseFile(const std::function<void()>& open, const fs::path& chosen) {
  bool answered = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (answered || chooser == nullptr || !chooser->isVisible()) return;
    auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name == nullptr) return;
    answered = true;
    name->setText(QString::fromStdString(chosen.string()));
    static_cast<QDialog*>(chooser)->accept();
  });
  answer.start(10);
  open();
  answer.stop();
  return answered;
}

// A sync that meets a series the logger no longer holds as stored shows
// the way on in the window: another archive, chosen in the dialog, is the
// one the next sync and the series table use, and the next start too.
TEST(ArchiveMenu, AnArchiveMismatchOffersAnotherArchiveThatTheWindowThenUses) {
  ArchiveWindow w;
  w.Sync("SyncLogger")->close();
  // A value of the first series' last stored record changes on the flash.
  constexpr std::size_t kRecordWords = 15;
  const std::size_t last_word = logger::kFirstRecordWord + kRecordWords * 199;
  w.device.flash.Bytes()[2 * (last_word + 3)] ^= 0x01;

  QDialog* dialog = w.Sync("SyncLogger");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Rows(w.In<QTableWidget>(dialog, "SyncSeries"))[0][4], "archive mismatch");
  const QString advice = w.In<QLabel>(dialog, "SyncAdvice")->text();
  EXPECT_TRUE(advice.contains("choose another archive (Archive > Open archive..."))
      << advice.toStdString();
  EXPECT_FALSE(advice.contains(".md")) << advice.toStdString();
  auto* help = w.In<QLabel>(dialog, "SyncAdviceHelp");
  EXPECT_FALSE(help->isHidden());
  emit help->linkActivated(QStringLiteral("qrc:/help/help-sync.md"));
  auto* page = w.view->findChild<QTextBrowser*>(QStringLiteral("HelpText"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->source(), QUrl("qrc:/help/help-sync.md"));
  EXPECT_TRUE(page->toPlainText().contains("When a sync reports archive mismatch"));

  const fs::path other = w.folder.path() / "other" / "logger-2006.sqlite";
  fs::create_directories(other.parent_path());
  // The table of the series, open meanwhile, shows the new archive.
  ASSERT_EQ(w.SeriesTable()->rowCount(), 2);
  auto* open_other = w.In<QPushButton>(dialog, "SyncOpenArchive");
  EXPECT_FALSE(open_other->isHidden());
  ASSERT_TRUE(ChooseFile([&] { QTest::mouseClick(open_other, Qt::LeftButton); }, other));
  dialog->close();
  EXPECT_EQ(w.form->ArchiveLocation(), other.string());
  EXPECT_EQ(gui::KeptArchive(), other.string());
  QTableWidget* table = w.SeriesTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rowCount(), 0);

  dialog = w.Sync("SyncLogger");
  EXPECT_EQ(w.In<QLabel>(dialog, "SyncEnd")->text(), "2 series, 350 records new");
  EXPECT_EQ(w.In<QLabel>(dialog, "SyncAdvice")->isHidden(), true);
  EXPECT_EQ(table->rowCount(), 2);
  const auto moved = archive::OpenArchive(other.string(), {.access = archive::Access::kRead});
  EXPECT_EQ(moved->ListSeries().size(), 2u);
  // The first archive keeps what it had.
  EXPECT_EQ(w.Archive()->ListSeries().front().records, 200u);
}

// About names the archive the window syncs into and lists now: after
// Archive > Open archive... the one chosen, not the one it started with.
TEST(ArchiveMenu, AboutNamesTheArchiveInUseAfterOpenArchive) {
  ArchiveWindow w;
  const auto about_archive = [&] {
    w.Action("AboutBox")->trigger();
    auto* box = w.view->findChild<QMessageBox*>(QStringLiteral("About"));
    EXPECT_NE(box, nullptr);
    if (box == nullptr) return std::string();
    const QStringList lines = box->text().split('\n');
    box->close();
    box->setObjectName(QString());  // the closed box is deleted later
    return lines.back().toStdString();
  };
  EXPECT_EQ(about_archive(), "Archive: " + w.archive_path.string());
  const fs::path other = w.folder.path() / "other.sqlite";
  ASSERT_TRUE(ChooseFile([&] { w.Action("OpenArchive")->trigger(); }, other));
  ASSERT_EQ(w.form->ArchiveLocation(), other.string());
  EXPECT_EQ(about_archive(), "Archive: " + other.string());
}

// The tips of every menu entry and of the archive's dialogs, their
// controls and their tables' heads and cells.
QStringList TipsOf(const QWidget* window) {
  QStringList tips;
  for (const QAction* action : window->findChildren<QAction*>())
    tips << action->toolTip() << action->statusTip();
  for (const QWidget* widget : window->findChildren<QWidget*>())
    tips << widget->toolTip() << widget->statusTip();
  for (const QTableWidget* table : window->findChildren<QTableWidget*>())
    for (int c = 0; c < table->columnCount(); ++c) {
      if (const QTableWidgetItem* head = table->horizontalHeaderItem(c)) tips << head->toolTip();
      for (int r = 0; r < table->rowCount(); ++r)
        if (const QTableWidgetItem* cell = table->item(r, c)) tips << cell->toolTip();
    }
  return tips;
}

// A tip says in the operator's words what its control does or what its
// column holds, not which command line takes it.
TEST(ArchiveMenu, EveryTipOfTheMenusAndTheArchivesDialogsIsWrittenForTheOperator) {
  ArchiveWindow w;
  QDialog* sync = w.Sync("SyncLogger");
  ASSERT_NE(w.SeriesTable(), nullptr);
  w.Action("StationStatus")->trigger();
  w.Action("StationFile")->trigger();
  std::vector<const QWidget*> windows{w.view.get()};
  for (const char* name : {"SeriesInArchive", "StationStatus", "Station"}) {
    ASSERT_NE(w.Dialog(name), nullptr) << name;
    windows.push_back(w.Dialog(name));
  }
  windows.push_back(sync);
  int tips = 0;
  for (const QWidget* window : windows)
    for (const QString& tip : TipsOf(window)) {
      if (tip.isEmpty()) continue;
      ++tips;
      const QRegularExpressionMatch found = testing_support::DeveloperText().match(tip);
      EXPECT_FALSE(found.hasMatch())
          << found.captured().toStdString() << " in: " << tip.toStdString();
    }
  EXPECT_GT(tips, 20);
}

// A readout that loses the logger part way: its boxes keep the system's
// words, say under them what to do next, and are wide enough for their title.
TEST(Readout, TheBoxesOfAReadErrorSayWhatToDoNextUnderTheirTitle) {
  ArchiveWindow w;
  w.device.flash.faults.silent_after_blocks = 3;
  struct Box {
    std::string title, text, advice;
    int width, title_width;
  };
  std::vector<Box> boxes;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    boxes.push_back({box->windowTitle().toStdString(), box->text().toStdString(),
                     box->informativeText().toStdString(), box->width(),
                     box->fontMetrics().horizontalAdvance(box->windowTitle())});
    box->accept();
  });
  answer.start(1);
  QTest::mouseClick(qobject_cast<QPushButton*>(w.view->Widget("read_info")), Qt::LeftButton);
  QTest::mouseClick(qobject_cast<QPushButton*>(w.view->Widget("read_flash")), Qt::LeftButton);
  // Read again, as the box says: this time to its end.
  w.device.flash.faults.silent_after_blocks.reset();
  QTest::mouseClick(qobject_cast<QPushButton*>(w.view->Widget("read_flash")), Qt::LeftButton);
  answer.stop();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "read error");
  EXPECT_EQ(boxes[1].text.rfind("stopped at sector ", 0), 0u) << boxes[1].text;
  EXPECT_EQ(boxes[2].text, "read successful");
  for (const Box& box : boxes) {
    SCOPED_TRACE(box.text);
    EXPECT_EQ(box.title, "Data Logger 1.1");
    // The title and the title bar's buttons beside it.
    EXPECT_GE(box.width, box.title_width + 100);
  }
  for (const Box& box : {boxes[0], boxes[1]})
    EXPECT_NE(box.advice.find("press read_flash again"), std::string::npos) << box.advice;
  EXPECT_NE(boxes[0].advice.find("The next box names the file"), std::string::npos);
  EXPECT_EQ(boxes[2].advice, "");
}

// What the operator does to stop a sync.
enum class Stop { cancel, escape, close_dialog, close_window };

// A sync of the whole bus, stopped once its first blocks are in; a click on
// the window's M/Eps switch comes meanwhile. False if it was not stopped.
bool SyncStoppedPartWay(ArchiveWindow& w, Stop stop) {
  // The window's question, once it is shown: Yes.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      answer.stop();
      box->button(QMessageBox::Yes)->click();
    }
  });
  QTimer stopper;
  bool stopped = false;
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    QDialog* dialog = w.Dialog("ArchiveSync");
    if (stopped || dialog == nullptr || !w.In<QLabel>(dialog, "SyncStage")->text().contains("/"))
      return;
    stopped = true;
    QTest::mouseClick(qobject_cast<QPushButton*>(w.view->Widget("switch_mois_eps")),
                      Qt::LeftButton);
    switch (stop) {
      case Stop::cancel:
        QTest::mouseClick(w.In<QPushButton>(dialog, "SyncCancel"), Qt::LeftButton);
        break;
      case Stop::escape: QTest::keyClick(dialog, Qt::Key_Escape); break;
      case Stop::close_dialog: dialog->close(); break;
      case Stop::close_window:
        answer.start(1);  // the window asks first
        w.view->close();
        break;
    }
  });
  stopper.start(0);
  w.Sync("SyncBus");
  return stopped;
}

// Cancel, Esc, closing the dialog or closing the window (after its
// question) stops the sync after the current block; what came before is
// stored; other input meanwhile does not reach the model.
TEST(ArchiveMenu, CancelStopsTheSyncAfterTheCurrentBlock) {
  struct Case {
    const char* name;
    Stop stop;
  };
  for (const Case& c :
       {Case{"Cancel", Stop::cancel}, Case{"Esc", Stop::escape},
        Case{"CloseTheDialog", Stop::close_dialog}, Case{"CloseTheWindow", Stop::close_window}}) {
    SCOPED_TRACE(c.name);
    ArchiveWindow w;
    // The window's close must not end the test program's application.
    QApplication::setQuitOnLastWindowClosed(false);
    ASSERT_TRUE(SyncStoppedPartWay(w, c.stop));
    QDialog* dialog = w.Dialog("ArchiveSync");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    const auto rows = Rows(w.In<QTableWidget>(dialog, "SyncSeries"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][4], "cancelled");
    const std::uint64_t kept = std::stoull(rows[0][2]);
    EXPECT_LT(kept, 200u);
    EXPECT_TRUE(w.In<QLabel>(dialog, "SyncEnd")->text().endsWith(" - stopped"));
    const auto stored = w.Archive()->ListSeries();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].records, kept);
    EXPECT_EQ(w.form->switch_mois_eps.Tag, 0);
    // The link is the window's again.
    EXPECT_EQ(w.form->Link().Address(), 254);
    // The window closed once the sync had ended, and only then.
    EXPECT_EQ(w.view->isVisible(), c.stop != Stop::close_window);
  }
}

// The table of the archive's series: one row per series, oldest first;
// the series the sync of this run met are in the logger, another logger's
// are unknown.
TEST(ArchiveMenu, SeriesInTheArchiveListsEverySeries) {
  ArchiveWindow w;
  {
    // A series of a logger this run has not synced: every hour from
    // 2006-01-10 8:00, one record missing.
    const auto store = archive::OpenArchive(w.archive_path.string());
    const archive::SeriesId id =
        store->AddSeries({"T0000009", 7, 190195200}, {0x01, 0, 0, 0, 0, 0, 0, 0, 0});
    std::vector<archive::Record> records;
    for (std::uint32_t t : {190195200u, 190198800u, 190202400u, 190209600u})
      records.push_back({t, {1500}});
    store->CommitBlocks(id, records, {7, 0, 4, 190209600});
    // The operator's flags: one on its second record, one before every series.
    const std::int64_t second =
        logger::UtcOfCount(190198800, logger::PcStandardOffset(std::chrono::system_clock::now()));
    store->AddFlag({"T0000009", {"M1"}, second, second, "mowing", {}});
    store->AddFlag({"T12345FE", {}, 0, 100, "before", {}});
  }
  w.Sync("SyncLogger")->close();
  const QTableWidget* table = w.SeriesTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Heads(table),
            (std::vector<std::string>{"Series", "Station", "Logger", "First record", "Last record",
                                      "UTC", "Records", "Interval", "In the logger", "First sector",
                                      "Archive id", "Flags"}));
  const auto stored = w.Archive()->ListSeries();
  ASSERT_EQ(stored.size(), 3u);
  // In UTC by the PC zone's standard offset, which the visit used too.
  const std::int32_t offset = logger::PcStandardOffset(std::chrono::system_clock::now());
  const auto span = [&](std::uint32_t first, std::uint32_t last) {
    return logger::UtcText(logger::UtcOfCount(first, offset)) + " - " +
           logger::UtcText(logger::UtcOfCount(last, offset));
  };
  EXPECT_EQ(Rows(table), (std::vector<std::vector<std::string>>{
                             {"-", "", "T0000009", "2006-01-10 08:00:00", "2006-01-10 12:00:00",
                              span(190195200, 190209600), "4", "1 h", "unknown", "7",
                              std::to_string(stored[0].id),
                              "1 mowing: M1, " + span(190198800, 190198800)},
                             {"1", "", "T12345FE", "2006-03-18 12:00:00", "2006-03-19 21:10:00",
                              span(stored[1].key.first_time, *stored[1].last_time), "200", "10 min",
                              "yes", "0", std::to_string(stored[1].id), ""},
                             {"0", "", "T12345FE", "2006-03-24 07:20:00", "2006-03-25 08:10:00",
                              span(stored[2].key.first_time, *stored[2].last_time), "150", "10 min",
                              "yes", "1", std::to_string(stored[2].id), ""}}));
  // The newest series is chosen.
  ASSERT_EQ(table->selectedItems().size(), 12);
  EXPECT_EQ(table->selectedItems().front()->row(), 2);
}

// The state of every logger, coloured by it: the one synced just now is ok
// until its records are a day old (the simulated ones are years old: late),
// one whose last visit failed is failing.
// In the sync's table, the archive's series and the station status, the
// arrows go from cell to cell, and Tab and Shift+Tab leave the table.
TEST(ArchiveMenu, TabAndShiftTabLeaveEveryTable) {
  ArchiveWindow w;
  QDialog* sync = w.Sync("SyncLogger");
  ASSERT_NE(w.SeriesTable(), nullptr);
  w.Action("StationStatus")->trigger();
  struct Case {
    QDialog* dialog;
    const char* table;
  };
  for (const Case& c :
       {Case{sync, "SyncSeries"}, Case{w.Dialog("SeriesInArchive"), "ArchiveSeriesTable"},
        Case{w.Dialog("StationStatus"), "StationStatusTable"}}) {
    SCOPED_TRACE(c.table);
    ASSERT_NE(c.dialog, nullptr);
    auto* table = w.In<QTableWidget>(c.dialog, c.table);
    ASSERT_NE(table, nullptr);
    ASSERT_GT(table->rowCount(), 0);
    QApplication::setActiveWindow(c.dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.dialog, 30'000));
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
      table->setFocus(Qt::OtherFocusReason);
      table->setCurrentCell(0, 0);
      ASSERT_EQ(QApplication::focusWidget(), table);
      QTest::keyClick(table, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
      EXPECT_NE(QApplication::focusWidget(), table) << (key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
      EXPECT_TRUE(c.dialog->isAncestorOf(QApplication::focusWidget()));
    }
    table->setFocus(Qt::OtherFocusReason);
    table->setCurrentCell(0, 0);
    QTest::keyClick(table, Qt::Key_Right);
    EXPECT_EQ(table->currentColumn(), 1);
  }
}

TEST(ArchiveMenu, StationStatusShowsEachLoggersStateInItsColour) {
  ArchiveWindow w;
  w.Sync("SyncLogger")->close();
  {
    const auto store = archive::OpenArchive(w.archive_path.string());
    const auto now = std::chrono::system_clock::now();
    archive::SyncLogEntry visit{now, now, "address-11", std::nullopt, 0, 1, false, "no answer"};
    // A clock that restarted at count 0.
    visit.clock_drift = -83401081;
    store->LogSync(visit);
    store->NameLogger("address-11", "Karolinenfeld");
  }
  w.Action("StationStatus")->trigger();
  QDialog* dialog = w.Dialog("StationStatus");
  ASSERT_NE(dialog, nullptr);
  const auto* table = w.In<QTableWidget>(dialog, "StationStatusTable");
  ASSERT_NE(table, nullptr);
  const auto rows = Rows(table);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "Karolinenfeld");
  EXPECT_EQ(rows[0][1], "address-11");
  EXPECT_EQ(rows[0][2], "failing: no answer");
  EXPECT_EQ(rows[0][4], "1");
  EXPECT_EQ(rows[0][7], "-965 d");
  EXPECT_EQ(rows[1][1], "T12345FE");
  EXPECT_EQ(rows[1][2], "late");
  EXPECT_EQ(rows[1][8], "350");
  EXPECT_EQ(rows[1][9], "2");
  EXPECT_NE(table->item(0, 0)->background().color(), table->item(1, 0)->background().color());
}

// The colour that most of a cell's pixels show on the screen.
QColor ShownColour(QTableWidget* table, int row, int column) {
  const QImage shot = table->viewport()->grab().toImage();
  const QRect cell = table->visualRect(table->model()->index(row, column)).adjusted(1, 1, -1, -1);
  std::map<QRgb, int> counts;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x) ++counts[shot.pixel(x, y)];
  return QColor::fromRgb(
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first);
}

TEST(ArchiveMenu, StationStatusKeepsTheStateColourOnTheSelectedRow) {
  ArchiveWindow w;
  w.Sync("SyncLogger")->close();
  w.Action("StationStatus")->trigger();
  auto* table = w.In<QTableWidget>(w.Dialog("StationStatus"), "StationStatusTable");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rowCount(), 1);
  const QColor state = table->item(0, 1)->background().color();
  EXPECT_EQ(ShownColour(table, 0, 1), state);
  table->selectRow(0);
  const QColor selected = ShownColour(table, 0, 1);
  EXPECT_NE(selected, table->palette().color(QPalette::Highlight));
  // The same colour a shade darker: its hue, not the selection's.
  EXPECT_NEAR(selected.hue(), state.hue(), 5);
  EXPECT_LT(selected.value(), state.value());
}

// The window's sync stores the PC zone's standard offset; a collect an
// hour later stores another. Every UTC time the tables show is the one the
// logger's CSV export gives the record: the offset of the visit that
// collected it, not that of the logger's last visit.
TEST(ArchiveMenu, TheTablesUtcTimesAreTheExportsAfterVisitsOfTwoOffsets) {
  ArchiveWindow w;
  w.Sync("SyncLogger")->close();
  {
    const auto store = archive::OpenArchive(w.archive_path.string());
    archive::SyncLogEntry collect;
    collect.started = collect.ended = std::chrono::system_clock::now() + std::chrono::hours(1);
    collect.logger = "T12345FE";
    collect.series = store->ListSeries().back().id;
    collect.complete = true;
    collect.utc_offset_s = logger::PcStandardOffset(collect.started) + 3600;
    store->LogSync(collect);
  }
  const testing_support::CliResult cli = testing_support::RunCli(
      DATALOGGER_CLI, {{"export", "--logger", "T12345FE", "--archive", w.archive_path.string(),
                        "--format", "csv", "--output", (w.folder.path() / "t.csv").string()},
                       "",
                       {}});
  ASSERT_EQ(cli.status, 0) << cli.err;
  // The time_utc of every record, oldest first: the first series' 200, then
  // the second's 150.
  std::vector<std::string> utc;
  std::istringstream csv(FileText(w.folder.path() / "t.csv"));
  std::string line;
  std::getline(csv, line);
  while (std::getline(csv, line)) {
    const std::size_t comma = line.find(',');
    utc.push_back(line.substr(comma + 1, line.find(',', comma + 1) - comma - 1));
  }
  ASSERT_EQ(utc.size(), 350u);

  const auto series = Rows(w.SeriesTable());
  ASSERT_EQ(series.size(), 2u);
  EXPECT_EQ(series[0][5], utc[0] + " - " + utc[199]);
  EXPECT_EQ(series[1][5], utc[200] + " - " + utc[349]);

  w.Action("StationStatus")->trigger();
  const auto* status = w.In<QTableWidget>(w.Dialog("StationStatus"), "StationStatusTable");
  ASSERT_NE(status, nullptr);
  const auto logger = Rows(status);
  ASSERT_EQ(logger.size(), 1u);
  EXPECT_EQ(logger[0][5], utc[349]);
}

// netCDF as ncdump shows it, but for the lines that tell which program
// made it when: its name, `source`, `history` and `date_created`.
std::string NetcdfContent(const fs::path& file) {
  const testing_support::CliResult dump =
      testing_support::RunCli("/usr/bin/ncdump", {{file.string()}, "", {}});
  EXPECT_EQ(dump.status, 0) << dump.err;
  std::istringstream lines(dump.out);
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("netcdf ", 0) != 0 && line.find(":source = ") == std::string::npos &&
        line.find(":history = ") == std::string::npos &&
        line.find(":date_created = ") == std::string::npos)
      kept += line + "\n";
  return kept;
}

// The file `written`, or every file below the folder `written` by its path
// relative to it, with its bytes; netCDF as NetcdfContent shows it.
std::map<std::string, std::string> Written(const fs::path& written, bool netcdf) {
  std::map<std::string, std::string> files;
  const auto content = [netcdf](const fs::path& file) {
    return netcdf ? NetcdfContent(file) : FileText(file);
  };
  if (!fs::is_directory(written)) return {{"", content(written)}};
  for (const auto& entry : fs::recursive_directory_iterator(written))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), written).string()] = content(entry.path());
  return files;
}

// The station of the window's logger as a collect notes it, with the keys
// that ISMN needs or without its coordinates.
void NoteKarolinenfeld(const ArchiveWindow& w, bool with_coordinates) {
  const auto store = archive::OpenArchive(w.archive_path.string());
  archive::StationInfo station{"Karolinenfeld",
                               "/dev/ttyUSB0",
                               {},
                               {},
                               {},
                               3600,
                               0,
                               {{"T12345FE", {0.05, 0.1, 0.2, 0.5}, {"TDR-1"}}}};
  if (with_coordinates) {
    station.latitude = 47.8912;
    station.longitude = 12.1234;
    station.elevation = 475.0;
  }
  // Seen before the simulated records of 2006.
  store->NoteStation(station,
                     std::chrono::system_clock::time_point(std::chrono::seconds(1000000000)));
  store->NameLogger("T12345FE", "Karolinenfeld");
}

// What the window's Export did with the file dialog's `filter` and the
// path `chosen`: the name it proposed, and the text of a message box it
// showed ("" for none).
struct WindowExport {
  std::string proposed;
  std::string told;
};
// The dialog answered as an operator does: the kind of file picked in its
// type box with the keyboard, the name read from its name field, the path
// typed there and accepted. Nothing here depends on where the focus is when
// the dialog comes up, or on how far its folder has loaded.
WindowExport ExportFromWindow(ArchiveWindow& w, int filter, const fs::path& chosen) {
  WindowExport done;
  bool answered = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      done.told = box->text().toStdString();
      box->accept();
      return;
    }
    auto* chooser = qobject_cast<QFileDialog*>(modal);
    if (answered || chooser == nullptr || !chooser->isVisible()) return;
    answered = true;
    auto* types = chooser->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(types, nullptr);
    ASSERT_NE(name, nullptr);
    types->setFocus(Qt::TabFocusReason);
    QTest::keyClick(types, Qt::Key_Home);
    for (int i = 0; i < filter; ++i) QTest::keyClick(types, Qt::Key_Down);
    EXPECT_EQ(types->currentIndex(), filter);
    done.proposed = name->text().toStdString();
    name->setText(QString::fromStdString(chosen.string()));
    static_cast<QDialog*>(chooser)->accept();
  });
  answer.start(10);
  QTest::mouseClick(w.In<QPushButton>(w.Dialog("SeriesInArchive"), "ExportSeries"), Qt::LeftButton);
  answer.stop();
  EXPECT_TRUE(answered);
  return done;
}

// Export writes the files that `datalogger-cli export` writes of the same
// series, of the whole logger or of the whole station, in every format.
TEST(ArchiveMenu, ExportWritesWhatTheCommandLineExportWrites) {
  enum class Of { series, logger, station };
  struct Case {
    const char* format;
    int filter;  // of the file dialog
    const char* name;
    Of of;
  };
  for (const Case& c :
       {Case{"measurement", 0, "T12345FE_2006_3_24_7_20_0.txt", Of::series},
        Case{"csv", 1, "T12345FE_2006_3_24_7_20_0.csv", Of::series},
        Case{"netcdf", 2, "T12345FE_2006_3_24_7_20_0.nc", Of::series},
        Case{"csv", 3, "T12345FE.csv", Of::logger}, Case{"netcdf", 4, "T12345FE.nc", Of::logger},
        Case{"csv", 5, "Karolinenfeld.csv", Of::station},
        Case{"netcdf", 6, "Karolinenfeld.nc", Of::station}, Case{"ismn", 7, "ISMN", Of::station}}) {
    SCOPED_TRACE(c.filter);
    ArchiveWindow w;
    w.Sync("SyncLogger")->close();
    NoteKarolinenfeld(w, true);
    QTableWidget* table = w.SeriesTable();
    ASSERT_NE(table, nullptr);
    const fs::path written = w.folder.path() / "window" / "export";
    fs::create_directories(written.parent_path());
    const WindowExport done = ExportFromWindow(w, c.filter, written);
    EXPECT_EQ(done.proposed, c.name);
    EXPECT_EQ(done.told, "");
    ASSERT_TRUE(fs::exists(written));
    EXPECT_TRUE(w.In<QLabel>(w.Dialog("SeriesInArchive"), "ArchiveSeriesStatus")
                    ->text()
                    .startsWith("written "));

    // `export SERIES` takes the archive's id, which the table names as such.
    ASSERT_EQ(Heads(table).at(10), "Archive id");
    const std::string series = table->item(table->rowCount() - 1, 10)->text().toStdString();
    const fs::path by_cli = w.folder.path() / "cli-export";
    std::vector<std::string> args{"export"};
    switch (c.of) {
      case Of::series: args.push_back(series); break;
      case Of::logger: args.insert(args.end(), {"--logger", "T12345FE"}); break;
      case Of::station: args.insert(args.end(), {"--station", "Karolinenfeld"}); break;
    }
    args.insert(args.end(), {"--archive", w.archive_path.string(), "--format", c.format, "--output",
                             by_cli.string()});
    const testing_support::CliResult cli = testing_support::RunCli(DATALOGGER_CLI, {args, "", {}});
    ASSERT_EQ(cli.status, 0) << cli.err;
    const bool netcdf = std::string(c.format) == "netcdf";
    const std::map<std::string, std::string> files = Written(written, netcdf);
    ASSERT_FALSE(files.empty());
    EXPECT_GT(files.begin()->second.size(), 1000u);
    EXPECT_TRUE(files == Written(by_cli, netcdf)) << files.begin()->first;
    if (std::string(c.format) == "csv" && c.of != Of::series) {
      // The same data package beside the CSV, but for its file's name and
      // the time it was made.
      const auto package = [](const fs::path& csv) {
        std::istringstream lines(FileText(csv.string() + ".datapackage.json"));
        std::string kept;
        for (std::string line; std::getline(lines, line);) {
          if (line.find("\"created\": ") != std::string::npos) continue;
          const std::size_t name = line.find("\"" + csv.filename().string() + "\"");
          kept += (name == std::string::npos ? line : line.substr(0, name) + "NAME") + "\n";
        }
        return kept;
      };
      EXPECT_EQ(package(written), package(by_cli));
      EXPECT_NE(package(written).find("\"schema\""), std::string::npos);
    }
  }
}

// A station made in the window's dialog is saved as a station file that
// the station file's reader takes, kept for the next start, and noted by
// the next sync: the table's export offers the station, and its netCDF
// file carries its name and its probes' depths.
TEST(ArchiveMenu, AStationMadeInTheWindowIsNotedByTheSyncAndCarriedByTheExport) {
  ArchiveWindow w;
  w.Action("StationFile")->trigger();
  QDialog* dialog = w.Dialog("Station");
  ASSERT_NE(dialog, nullptr);
  for (const auto& [field, text] :
       std::vector<std::pair<const char*, const char*>>{{"StationName", "Karolinenfeld"},
                                                        {"StationLatitude", "47.8912"},
                                                        {"StationLongitude", "12.1234"},
                                                        {"StationElevation", "475"},
                                                        {"StationUtcOffset", "+01:00"}})
    QTest::keyClicks(w.In<QLineEdit>(dialog, field), QString::fromUtf8(text));
  QTest::mouseClick(w.In<QPushButton>(dialog, "StationAddLogger"), Qt::LeftButton);
  auto* loggers = w.In<QTableWidget>(dialog, "StationLoggers");
  ASSERT_EQ(loggers->rowCount(), 1);
  loggers->setItem(0, 0, new QTableWidgetItem("T12345FE"));
  loggers->setItem(0, 1, new QTableWidgetItem("0.05, 0.10, 0.20, 0.50"));
  loggers->setItem(0, 2, new QTableWidgetItem("TDR-1, TDR-2, TDR-3, TDR-4"));
  const fs::path file = w.folder.path() / "site" / "station.toml";
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(ChooseFile(
      [&] { QTest::mouseClick(w.In<QPushButton>(dialog, "StationSave"), Qt::LeftButton); }, file));
  EXPECT_TRUE(w.In<QLabel>(dialog, "StationMessage")->text().startsWith("saved "))
      << w.In<QLabel>(dialog, "StationMessage")->text().toStdString();
  EXPECT_EQ(gui::KeptStationFile(), file.string());
  const stations::StationFile read = stations::ParseStationFile(
      FileText(file), file.string(), [](const std::string& port) { return port; });
  EXPECT_EQ(read.errors, std::vector<std::string>{});
  ASSERT_EQ(read.stations.size(), 1u);
  EXPECT_EQ(read.stations[0].name, "Karolinenfeld");
  EXPECT_EQ(read.stations[0].port, testing_support::kTestDevice);
  EXPECT_EQ(read.stations[0].latitude, 47.8912);
  EXPECT_EQ(read.stations[0].utc_offset_s, 3600);
  ASSERT_EQ(read.stations[0].loggers.size(), 1u);
  EXPECT_EQ(read.stations[0].loggers[0].entry, "T12345FE");
  EXPECT_EQ(read.stations[0].loggers[0].depths,
            (std::vector<archive::Depth>{0.05, 0.10, 0.20, 0.50}));
  dialog->close();

  w.Sync("SyncLogger")->close();
  QTableWidget* table = w.SeriesTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->item(0, 1)->text(), "Karolinenfeld");
  const fs::path csv = w.folder.path() / "station.csv";
  const WindowExport as_csv = ExportFromWindow(w, 5, csv);
  EXPECT_EQ(as_csv.proposed, "Karolinenfeld.csv");
  EXPECT_EQ(as_csv.told, "");
  EXPECT_TRUE(FileText(csv).starts_with("logger")) << FileText(csv).substr(0, 80);
  const fs::path nc = w.folder.path() / "station.nc";
  const WindowExport as_netcdf = ExportFromWindow(w, 6, nc);
  EXPECT_EQ(as_netcdf.proposed, "Karolinenfeld.nc");
  const std::string dump = NetcdfContent(nc);
  EXPECT_NE(dump.find("station_name = \"Karolinenfeld T12345FE\" ;"), std::string::npos);
  EXPECT_NE(dump.find("M1_depth = 0.05 ;"), std::string::npos);
  EXPECT_NE(dump.find("lat = 47.8912"), std::string::npos);
}

// Each logger's installation time and a probe across a range of depths:
// written to the station file, shown again when the dialog reads it back,
// and a time without its zone refused before anything is written.
TEST(ArchiveMenu, TheStationDialogKeepsEachLoggersInstallationTime) {
  ArchiveWindow w;
  w.Action("StationFile")->trigger();
  QDialog* dialog = w.Dialog("Station");
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(w.In<QPushButton>(dialog, "StationAddLogger"), Qt::LeftButton);
  auto* loggers = w.In<QTableWidget>(dialog, "StationLoggers");
  ASSERT_EQ(loggers->columnCount(), 4);
  EXPECT_EQ(loggers->horizontalHeaderItem(3)->text(), "Since (UTC)");
  loggers->setItem(0, 0, new QTableWidgetItem("T12345FE"));
  loggers->setItem(0, 1, new QTableWidgetItem("0.05, 0.1-0.3, 1e-05"));
  loggers->setItem(0, 3, new QTableWidgetItem("2026-05-01T10:00:00Z"));
  const fs::path file = w.folder.path() / "station.toml";
  ASSERT_TRUE(ChooseFile(
      [&] { QTest::mouseClick(w.In<QPushButton>(dialog, "StationSave"), Qt::LeftButton); }, file));
  const stations::StationFile read = stations::ParseStationFile(
      FileText(file), file.string(), [](const std::string& port) { return port; });
  ASSERT_EQ(read.errors, std::vector<std::string>{});
  ASSERT_EQ(read.stations.at(0).loggers.size(), 1u);
  EXPECT_EQ(read.stations[0].loggers[0].since, 1777629600);  // 2026-05-01T10:00:00Z
  EXPECT_EQ(read.stations[0].loggers[0].depths,
            (std::vector<archive::Depth>{0.05, archive::Depth{0.1, 0.3}, 1e-05}));
  dialog->close();

  w.Action("StationFile")->trigger();
  dialog = w.Dialog("Station");
  ASSERT_NE(dialog, nullptr);
  loggers = w.In<QTableWidget>(dialog, "StationLoggers");
  ASSERT_EQ(loggers->rowCount(), 1);
  EXPECT_EQ(loggers->item(0, 1)->text(), "0.05, 0.1-0.3, 1e-05");
  EXPECT_EQ(loggers->item(0, 3)->text(), "2026-05-01T10:00:00Z");
  const std::string before = FileText(file);
  loggers->item(0, 3)->setText("2026-05-01T10:00:00");
  QTest::mouseClick(w.In<QPushButton>(dialog, "StationSave"), Qt::LeftButton);
  EXPECT_EQ(w.In<QLabel>(dialog, "StationMessage")->text(),
            "logger 1: since must be the installation's time in UTC, such as "
            "2026-05-01T10:00:00Z");
  EXPECT_EQ(FileText(file), before);
  loggers->item(0, 3)->setText("");  // from the sync that first notes it
  QTest::mouseClick(w.In<QPushButton>(dialog, "StationSave"), Qt::LeftButton);
  EXPECT_FALSE(stations::ParseStationFile(FileText(file), file.string(),
                                          [](const std::string& port) { return port; })
                   .stations.at(0)
                   .loggers.at(0)
                   .since);
  dialog->close();
}

// A station without the coordinates ISMN needs: the window tells why in
// its error box, as the command line does, and writes nothing.
TEST(ArchiveMenu, ExportOfAStationWithoutCoordinatesToISMNTellsWhatIsMissing) {
  ArchiveWindow w;
  w.Sync("SyncLogger")->close();
  NoteKarolinenfeld(w, false);
  ASSERT_NE(w.SeriesTable(), nullptr);
  const fs::path chosen = w.folder.path() / "ismn";
  const WindowExport done = ExportFromWindow(w, 7, chosen);
  const testing_support::CliResult cli = testing_support::RunCli(
      DATALOGGER_CLI, {{"export", "--station", "Karolinenfeld", "--archive",
                        w.archive_path.string(), "--format", "ismn", "--output", chosen.string()},
                       "",
                       {}});
  EXPECT_EQ(cli.status, 1);
  EXPECT_NE(done.told.find("ismn needs the station file's latitude, longitude"), std::string::npos)
      << done.told;
  EXPECT_EQ(cli.err, "datalogger-cli export: " + done.told + "\n");
  EXPECT_FALSE(fs::exists(chosen));
}

// Plot opens the plot window over the series' records with its channels,
// every record of the series whichever sync brought it.
TEST(ArchiveMenu, PlotShowsTheSeriesInThePlotWindow) {
  ArchiveWindow w;
  ASSERT_TRUE(SyncStoppedPartWay(w, Stop::cancel));
  w.Dialog("ArchiveSync")->close();
  w.Sync("SyncLogger")->close();
  QTableWidget* table = w.SeriesTable();
  ASSERT_NE(table, nullptr);
  // The older one of the two series.
  table->selectRow(0);
  QTest::mouseClick(w.In<QPushButton>(w.Dialog("SeriesInArchive"), "PlotSeries"), Qt::LeftButton);
  plotview::PlotWindow* plot = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<plotview::PlotWindow*>(window)) plot = found;
  ASSERT_NE(plot, nullptr);
  EXPECT_TRUE(plot->isVisible());
  EXPECT_EQ(plot->windowTitle().toStdString(), "Plot - T12345FE_2006_3_18_12_0_0.txt");
  const archive::SeriesInfo series = w.Archive()->ListSeries().front();
  const plot::MeasurementTable& shown = plot->Charts().Table();
  std::vector<std::string> heads;
  for (const plot::ChannelHead& head : shown.heads) heads.push_back(head.text);
  EXPECT_EQ(heads, exports::ChannelHeads(series.masks, logger::DisplayMode::moisture));
  EXPECT_EQ(shown.RowCount(), series.records);
  EXPECT_EQ(plot->Charts().ChartCount(), 5);
}

}  // namespace
