// The status bar beside its three described panels: the port's field
// through open, failed open and line loss, and after a readout the link to
// its file's folder; the File menu's service entries with the service area
// only.
#include <gtest/gtest.h>

#include <cerrno>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "app/readout_end.h"
#include "gui/folder_link.h"
#include "gui/form_view.h"
#include "gui/menu_text.h"
#include "port/clock.h"
#include "port/serial_port_posix.h"
#include "sim/sim_flash.h"
#include "support/form_fixture.h"
#include "support/pty.h"
#include "support/temp_dir.h"

namespace {

using testing_support::FormFixture;

QLabel* Field(gui::FormView& view, const char* name) {
  auto* label = view.statusBar()->findChild<QLabel*>(QString::fromLatin1(name));
  EXPECT_NE(label, nullptr) << name;
  return label;
}

TEST(StatusBar, ThePortFieldFollowsOpenFailedOpenAndLineLoss) {
  FormFixture f;
  gui::FormView view(*f.form, f.services);
  QLabel* port = Field(view, "PortState");
  EXPECT_EQ(port->text(), QStringLiteral("/dev/test-line: open"));
  // The described panels stay as they are.
  EXPECT_EQ(view.statusBar()->findChild<QLabel*>("Status0")->text(), " Send Bytes: ");

  view.Run([&] { f.form->com[2]->Click(); });  // com3: nothing there
  EXPECT_EQ(port->text(), QStringLiteral("com3 -> /dev/ttyS2: no device"));

  f.port->SetOpenFailure(port::OpenErrorFromErrno(EBUSY));
  view.Run([&] { f.form->com[3]->Click(); });
  EXPECT_EQ(port->text(), QStringLiteral("com4 -> /dev/ttyS3: not open"));

  f.port->SetOpenFailure(std::nullopt);
  f.services.typed.push_back(testing_support::kTestDevice);
  view.Run([&] { f.form->OtherPort1.Click(); });
  EXPECT_EQ(port->text(), QStringLiteral("/dev/test-line: open"));
  f.port->CutLineAt(f.clock.MonotonicUs());
  view.Run([&] { f.form->read_info.Click(); });
  EXPECT_EQ(port->text(), QStringLiteral("/dev/test-line: line lost"));
}

// No request runs: the window sees the hang-up of the idle line by itself.
TEST(StatusBar, ThePortFieldTurnsLineLostWhileIdleWhenTheFarSideHangsUp) {
  testing_support::Pty pty;
  ASSERT_TRUE(pty.ok());
  port::SystemClock clock;
  testing_support::RecordingServices services;
  app::FormOptions options;
  options.startup_device = pty.slave;
  app::TForm1 form(services, clock, std::make_unique<port::PosixSerialPort>(), options);
  gui::FormView view(form, services);
  view.Run([&] { form.Create(); });
  QLabel* port = Field(view, "PortState");
  const QString open = QString::fromStdString(pty.slave) + ": open";
  EXPECT_EQ(port->text(), open);
  // The idle window looks at the line and leaves an open one alone.
  auto* watch = view.findChild<QTimer*>("PortWatch");
  ASSERT_NE(watch, nullptr);
  QSignalSpy looked(watch, &QTimer::timeout);
  ASSERT_TRUE(looked.wait(testing_support::kPtyWaitMs));
  EXPECT_EQ(port->text(), open);

  pty.CloseMaster();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return port->text() == QString::fromStdString(pty.slave) + ": line lost"; },
      testing_support::kPtyWaitMs))
      << port->text().toStdString();
  EXPECT_EQ(view.statusBar()->findChild<QLabel*>("Status0")->text(), " Send Bytes: ");
  EXPECT_TRUE(services.Messages().empty());
  form.Destroy();
}

TEST(StatusBar, AfterAReadoutTheLinkOpensTheFilesFolderWhereTheDesktopCan) {
  testing_support::TempCurrentDir dir;
  FormFixture f;
  f.device->flash.Record(sim::FiveQuantitySeries(0, 40));
  gui::FormView view(*f.form, f.services);
  QLabel* folder = Field(view, "OpenFolder");
  EXPECT_TRUE(folder->isHidden());
  view.Run([&] {
    f.form->read_info.Click();
    f.form->read_flash.Click();
  });
  ASSERT_EQ(f.services.Messages().back(), "read successful");
  const std::string file = app::FullPath(f.form->LastMeasurementFile());
  EXPECT_EQ(f.form->Status.Panels[2], file);
  EXPECT_EQ(folder->toolTip().toStdString(), dir.path().string());
  if (gui::DesktopOpensFolders()) {
    EXPECT_FALSE(folder->isHidden());
    EXPECT_EQ(folder->text(), gui::FolderLinkText(QString::fromStdString(file)));
  } else {
    EXPECT_TRUE(folder->isHidden());
  }
  EXPECT_EQ(gui::FolderLinkText("/srv/logger data/T1.txt"),
            "<a href=\"file:///srv/logger%20data\">open folder</a>");
  EXPECT_EQ(gui::FolderLinkText(""), "");
}

TEST(Menus, TheFileMenuShowsOpenAndSaveCfgWithTheServiceAreaOnly) {
  FormFixture f;
  gui::FormView view(*f.form, f.services);
  auto* file = view.menuBar()->findChild<QMenu*>("FileMenu");
  ASSERT_NE(file, nullptr);
  const auto shown = [file] {
    QStringList names;
    for (QAction* action : file->actions())
      if (action->isVisible() && !action->isSeparator()) names << gui::ShownText(action->text());
    return names;
  };
  EXPECT_EQ(shown(), QStringList{"Quit"});
  view.SetServiceAreaShown(true);
  EXPECT_EQ(shown(), (QStringList{"Open CFG", "Save CFG", "Quit"}));
  view.SetServiceAreaShown(false);
  EXPECT_EQ(shown(), QStringList{"Quit"});
}

}  // namespace
