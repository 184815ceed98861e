// A firmware file and a configuration file cut at every length, as a copy
// that broke off would leave them: each cut is reported, and nothing goes
// to the device and nothing on the page changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/form_fixture.h"
#include "support/temp_dir.h"

namespace {

using testing_support::FormFixture;
using testing_support::TempCurrentDir;

const std::string kHexFile =
    ":10000000000102030405060708090A0B0C0D0E0F78\r\n:04001000DEADBEEFB4\r\n:00000001FF\r\n";
// Up to the end of the end-of-file record: every shorter cut lacks a whole
// file.
const std::size_t kHexWhole = kHexFile.size() - 2;

TEST(FileCuts, EveryCutOfAFirmwareFileIsReportedWithItsLineAndNothingIsSent) {
  TempCurrentDir dir;
  FormFixture f;
  for (std::size_t cut = 0; cut < kHexWhole; ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    f.services.Clear();
    f.ClearWire();
    const std::string path = dir.Write("cut.hex", kHexFile.substr(0, cut));
    f.services.choices.push_back(path);
    f.form->Downloadsoftware1.Click();
    const auto messages = f.services.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("Cannot download " + path + ": line ")) << messages[0];
    EXPECT_TRUE(f.port->Events().empty());
  }
  // The file whole up to its end record goes out.
  f.services.Clear();
  f.services.choices.push_back(dir.Write("cut.hex", kHexFile.substr(0, kHexWhole)));
  f.form->Downloadsoftware1.Click();
  EXPECT_FALSE(f.Wire().empty());
}

// Everything "Open CFG" may change: the grids and check lists of the page,
// the address edits and the link's address.
std::vector<std::string> PageState(app::TForm1& form) {
  std::vector<std::string> state{form.TDR_adr.Text(), form.Modbus_adr.Text(),
                                 std::to_string(form.Link().Address())};
  for (const app::TObject* control : form.Controls()) {
    if (const auto* grid = dynamic_cast<const app::TStringGrid*>(control)) {
      for (int c = 0; c < grid->ColCount(); ++c)
        for (int r = 0; r < grid->RowCount(); ++r) state.push_back(grid->Cell(c, r));
    } else if (const auto* list = dynamic_cast<const app::TCheckListBox*>(control)) {
      state.push_back(std::to_string(list->Mask()));
    }
  }
  return state;
}

TEST(FileCuts, EveryCutOfAConfigurationFileIsReportedAndChangesNothing) {
  TempCurrentDir dir;
  FormFixture f;
  app::TForm1& form = *f.form;
  form.read_all.Click();
  f.services.choices.push_back((dir.path() / "whole.cfg").string());
  form.SaveAs1.Click();
  const std::string whole = dir.Read("whole.cfg");
  ASSERT_EQ(whole.size(), 251u);
  // Another device's address and another page, so that an open would show.
  form.TDR_adr.SetText("3");
  form.param1.SetCell(1, 1, "77");
  const std::vector<std::string> before = PageState(form);

  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    f.services.Clear();
    f.ClearWire();
    const std::string path = dir.Write("cut.cfg", whole.substr(0, cut));
    f.services.choices.push_back(path);
    form.OpenCFG1.Click();
    EXPECT_EQ(
        f.services.Messages(),
        std::vector<std::string>{"The file " + path + " is too short for a configuration file"});
    EXPECT_EQ(PageState(form), before);
    EXPECT_TRUE(f.port->Events().empty());
  }
  f.services.choices.push_back((dir.path() / "whole.cfg").string());
  form.OpenCFG1.Click();
  EXPECT_NE(PageState(form), before);
}

}  // namespace
