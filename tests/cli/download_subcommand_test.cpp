// The download subcommand on the window model, with the simulated logger on
// the in-memory line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "cli/subcommands.h"
#include "support/form_fixture.h"
#include "support/measurement_file_model.h"

namespace {

namespace fs = std::filesystem;

struct DownloadFixture : ::testing::Test {
  DownloadFixture() {
    device = &bus.AddDevice(254, "T12345FE");
    app::FormOptions options;
    options.startup_device = testing_support::kTestDevice;
    form = std::make_unique<app::TForm1>(
        services, clock,
        std::make_unique<port::MemoryPort>(line, &bus, testing_support::kTestDevice), options);
    form->Create();
    loop = std::make_unique<cli::EventLoop>(*form, clock);
    cli::AddFlashSubcommands(table);
  }
  void SetUp() override {
    home = fs::current_path();
    folder = fs::temp_directory_path() /
             ("download_cli_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder / "out");
    fs::current_path(folder);
  }
  void TearDown() override {
    fs::current_path(home);
    fs::remove_all(folder);
  }
  int Run(const std::vector<std::string>& args, bool terminal = false) {
    cli::Session session{*form, services, *loop, out, err, terminal};
    return table.at("download").run(session, args);
  }

  port::VirtualClock clock;
  port::MemoryLine line{clock};
  sim::SimBus bus;
  sim::SimDevice* device = nullptr;
  std::ostringstream out;
  std::ostringstream err;
  cli::CliServices services{&err};
  std::unique_ptr<app::TForm1> form;
  std::unique_ptr<cli::EventLoop> loop;
  cli::SubcommandTable table;
  fs::path home;
  fs::path folder;
};

constexpr const char* kFileName = "empty_2026_12_22_10_30_0.txt";

TEST_F(DownloadFixture, PicksTheSeriesWritesInTheOutputFolderAndPrintsThePath) {
  const sim::SimSeries older = sim::FiveQuantitySeries(30, 100);
  sim::SimSeries newer = sim::FiveQuantitySeries(31, 50, 331300800);
  device->flash.Record(older);
  device->flash.Record(newer);
  EXPECT_EQ(Run({"1", "--eps", "--output", "out"}), 0) << err.str();
  const fs::path file = folder / "out" / kFileName;
  EXPECT_EQ(out.str(), file.string() + "\n");
  EXPECT_EQ(testing_support::FileContents(file.string()),
            testing_support::ExpectedMeasurementFile(older.masks, {&older},
                                                     logger::DisplayMode::permittivity));
  EXPECT_NE(err.str().find("read successful"), std::string::npos);
  EXPECT_EQ(form->memory.ItemIndex, 1);
  EXPECT_EQ(form->switch_mois_eps.Tag, 1);
}

TEST_F(DownloadFixture, TheAddressGoesToTheCurrentDeviceAndProgressToATerminal) {
  bus.AddDevice(17, "T0000011").flash.Record(sim::FiveQuantitySeries(0, 100));
  EXPECT_EQ(Run({"--address", "17"}, true), 0) << err.str();
  EXPECT_EQ(form->Link().address(), 17);
  EXPECT_NE(err.str().find("\rblock 1/"), std::string::npos);
  EXPECT_NE(err.str().find("\rblock 12/12"), std::string::npos);
  EXPECT_TRUE(fs::exists(kFileName));
}

TEST_F(DownloadFixture, FailuresGiveANonZeroStatus) {
  // No series listed.
  EXPECT_EQ(Run({}), 1);
  EXPECT_NE(err.str().find("no series 0"), std::string::npos);
  EXPECT_TRUE(out.str().empty());
  // A readout that ends in "read error" still names its file.
  device->flash.Record(sim::FiveQuantitySeries(0, 100));
  device->flash.faults.silent_after_blocks = 3;
  EXPECT_EQ(Run({}), 1);
  EXPECT_EQ(out.str(), (folder / kFileName).string() + "\n");
  EXPECT_NE(err.str().find("read error"), std::string::npos);
  // Words it does not take, and a folder it cannot work in.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--address", "256"}, {"--address"}, {"x"}, {"1", "2"}})
    EXPECT_EQ(Run(args), 2);
  EXPECT_EQ(Run({"--output", "no/such/folder"}), 1);
}

}  // namespace
