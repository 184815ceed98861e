// What the window keeps between runs, in a configuration folder of the
// test's own: the port chosen, the folders of the dialogs and of the
// measurement files, the window's size; and a first run that keeps com5.
#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QSettings>

#include "gui/form_view.h"
#include "gui/window_memory.h"
#include "sim/sim_flash.h"
#include "support/port_tree_form.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PortTreeForm;
using testing_support::TempCurrentDir;

// A configuration home of its own, and the folders a run works in.
struct Runs {
  Runs() {
    fs::create_directories(measurements);
    fs::create_directories(dialogs);
    fs::create_directories(elsewhere);
    fs::current_path(measurements);
    sim::SimSeries series;
    series.masks = {0x01, 0, 0, 0, 0, 0, 0, 0, 0};
    series.records = {{331300800, {2000}}, {331300860, {2037}}};
    p.device->flash.Record(series);
  }
  // One run of the window up to its start-up; the view of a run before
  // must be gone (it holds the window it showed).
  std::unique_ptr<gui::FormView> Start() {
    memory.reset();
    p.Restart();
    auto view = std::make_unique<gui::FormView>(*p.form, p.services);
    p.form->FindPorts();
    memory = std::make_unique<gui::WindowMemory>(*view);
    view->Run([this] { p.form->Create(); });
    return view;
  }

  TempCurrentDir root;  // the current folder is restored afterwards
  testing_support::ScopedEnv config{"XDG_CONFIG_HOME", (root.path() / "config").c_str()};
  fs::path measurements = root.path() / "measurements";
  fs::path dialogs = root.path() / "dialogs";
  fs::path elsewhere = root.path() / "elsewhere";
  PortTreeForm p;
  std::unique_ptr<gui::WindowMemory> memory;
};

TEST(WindowMemory, TheSettingsLiveInTheConfigurationHome) {
  Runs r;
  EXPECT_EQ(gui::SettingsFile().toStdString(),
            (r.root.path() / "config" / "datalogger" / "datalogger.conf").string());
}

TEST(WindowMemory, AFirstRunOpensCom5AndKeepsNoPort) {
  Runs r;
  auto view = r.Start();
  EXPECT_TRUE(r.p.form->com[4]->Checked);
  EXPECT_EQ(r.p.form->PortDevice(), "/dev/ttyS4");
  r.memory->Save();
  QSettings kept(gui::SettingsFile(), QSettings::IniFormat);
  EXPECT_FALSE(kept.contains("port/item"));
  EXPECT_FALSE(kept.contains("folders/dialogs"));
  EXPECT_FALSE(kept.contains("folders/measurements"));
  EXPECT_TRUE(kept.contains("window/geometry"));
}

TEST(WindowMemory, TheNextRunOpensThePortChosenInTheFoldersAndSizeKept) {
  Runs r;
  {
    auto view = r.Start();
    qobject_cast<QAction*>(view->Widget("port_ttyUSB0"))->trigger();
    // A readout writes its file in the current folder; then a file dialog
    // makes another folder current.
    view->Run([&] { r.p.form->read_info.Click(); });
    view->Run([&] { r.p.form->memory.Pick(0); });
    view->Run([&] { r.p.form->read_flash.Click(); });
    ASSERT_FALSE(r.p.form->LastMeasurementFile().empty());
    fs::current_path(r.dialogs);
    view->resize(view->minimumSize() + QSize(120, 80));
    r.memory->Save();
    const QSize size = view->size();

    QSettings kept(gui::SettingsFile(), QSettings::IniFormat);
    EXPECT_EQ(kept.value("port/item").toString(), "port_ttyUSB0");
    EXPECT_EQ(kept.value("port/device").toString().toStdString(), r.p.adapter);
    EXPECT_EQ(kept.value("folders/dialogs").toString().toStdString(), r.dialogs.string());
    EXPECT_EQ(kept.value("folders/measurements").toString().toStdString(), r.measurements.string());

    fs::current_path(r.elsewhere);
    r.p.services.Clear();
    r.memory.reset();
    view.reset();
    auto next = r.Start();
    EXPECT_TRUE(r.p.form->FoundPorts().at(0).item->Checked);
    EXPECT_FALSE(r.p.form->com[4]->Checked);
    EXPECT_TRUE(r.p.form->Link().IsOpen());
    EXPECT_EQ(r.p.port->Timeouts(), (port::ReadTimeouts{300, 1, 300}));  // as start-up opens
    EXPECT_TRUE(r.p.services.Messages().empty());
    EXPECT_EQ(fs::current_path(), r.dialogs);
    EXPECT_EQ(next->size(), size);
  }
  // Without the dialogs' folder the window starts where the files went.
  fs::current_path(r.elsewhere);
  fs::remove_all(r.dialogs);
  auto view = r.Start();
  EXPECT_EQ(fs::current_path(), r.measurements);
}

TEST(WindowMemory, AComNameOpensWhatItPointsAtNow) {
  Runs r;
  {
    auto view = r.Start();
    qobject_cast<QAction*>(view->Widget("com31"))->trigger();
    r.memory->Save();
  }
  // The name is linked to the adapter between the runs.
  fs::create_directories(r.p.PortsFolder());
  fs::create_symlink(r.p.adapter, r.p.PortsFolder() / "com3");
  auto view = r.Start();
  EXPECT_TRUE(r.p.form->com[2]->Checked);
  EXPECT_EQ(r.p.form->PortDevice(), r.p.adapter);
  EXPECT_TRUE(r.p.form->Link().IsOpen());
}

}  // namespace
