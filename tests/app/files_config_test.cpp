// "Save CFG" and "Open CFG": the configuration file with the device address
// and the probe record of the service page.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "probe/probe_image.h"
#include "support/form_fixture.h"
#include "support/temp_dir.h"

namespace {

using testing_support::FormFixture;
using testing_support::TempCurrentDir;

// What the service page shows of the record, and the address.
struct PageState {
  std::vector<std::string> cells;
  std::vector<std::uint8_t> masks;
  std::string modbus;
  std::string tdr_adr;
  int address;
  // The defaulted comparison takes in every member, so a field added to the snapshot is compared
  // without further code.
  friend bool operator==(const PageState&, const PageState&) = default;
};

// Takes the snapshot in a fixed order of grids, columns and rows, so that two snapshots can be
// compared cell by cell. Row 0 and column 0 of each grid are left out.
PageState Page(app::TForm1& form) {
  PageState s;
  for (app::TStringGrid* grid :
       {&form.parameters, &form.channels, &form.param1, &form.cal_con, &form.temperature_coef})
    for (int c = 1; c < grid->ColCount(); ++c)
      for (int r = 1; r < grid->RowCount(); ++r) s.cells.push_back(grid->Cell(c, r));
  for (auto& box : form.CLB) s.masks.push_back(box->Mask());
  s.modbus = form.Modbus_adr.Text();
  s.tdr_adr = form.TDR_adr.Text();
  s.address = form.Link().Address();
  return s;
}

struct ConfigFile : ::testing::Test {
  // The page filled from the device, as after selecting it.
  void ReadPage() {
    // The read itself leaves traffic and perhaps events behind; both records are cleared so that a
    // test counts only what its own save or open causes.
    form.read_all.Click();
    f.ClearWire();
    f.services.Clear();
  }
  void Save(const std::string& path) {
    // The path must be queued before the click, because the dialog takes it while the handler
    // runs. A click with nothing queued counts as a cancelled dialog.
    f.services.choices.push_back(path);
    form.SaveAs1.Click();
  }
  void Open(const std::string& path) {
    f.services.choices.push_back(path);
    form.OpenCFG1.Click();
  }
  // A different page and address, so that an open has something to undo.
  void Scramble() {
    form.TDR_adr.SetText("3");
    form.param1.SetCell(1, 1, "77");
    form.cal_con.SetCell(1, 1, "-9");
    form.CLB[0]->SetMask(0x5A);
    form.Modbus_adr.SetText("9");
  }
  // Members are built in this order and destroyed in reverse: the temporary folder is current
  // before the form exists and outlasts it, and the reference to the form can only be bound once
  // the fixture is there.
  TempCurrentDir dir;
  FormFixture f;
  app::TForm1& form = *f.form;
};

TEST_F(ConfigFile, SavedFileIsTheAddressByteAndTheRecordText) {
  ReadPage();
  Save("tdr.cfg");
  const std::string file = dir.Read("tdr.cfg");
  // One address byte and 250 characters of record text make 251 bytes. The address is stored raw,
  // so 254 is the single byte 0xFE and not three digits.
  ASSERT_EQ(file.size(), 251u);
  EXPECT_EQ(static_cast<unsigned char>(file[0]), 0xFE);
  EXPECT_EQ(file.substr(1), probe::ProbeImageText(f.device->probe.record));
  EXPECT_TRUE(f.services.Messages().empty());
  EXPECT_TRUE(f.port->Events().empty());
  ASSERT_EQ(f.services.events.size(), 1u);
  EXPECT_EQ(f.services.events[0].kind, "save");
  EXPECT_EQ(f.services.events[0].text, "tdr.cfg");
  EXPECT_EQ(f.services.events[0].filter_index, 2);
  EXPECT_EQ(form.SaveDialog1.InitialDir, dir.path().string());
  EXPECT_EQ(form.Status.Panels[2], "tdr.cfg");
}

TEST_F(ConfigFile, OpenRestoresTheAddressTheEditAndThePage) {
  ReadPage();
  // An address other than the start-up 254, so that finding 17 after the open shows it came from
  // the file and not from a default.
  form.TDR_adr.SetText("17");
  const PageState saved = Page(form);
  Save("tdr.cfg");
  Scramble();
  // Without a real difference here the comparison after the open would pass even if the open did
  // nothing.
  ASSERT_NE(Page(form), saved);
  f.services.Clear();
  Open("tdr.cfg");
  EXPECT_EQ(Page(form), saved);
  EXPECT_EQ(form.Link().Address(), 17);
  EXPECT_TRUE(f.services.Messages().empty());
  EXPECT_TRUE(f.port->Events().empty());  // nothing goes to the probe
  ASSERT_EQ(f.services.events.size(), 1u);
  EXPECT_EQ(f.services.events[0].kind, "open");
  EXPECT_EQ(f.services.events[0].text, "tdr.cfg");
  EXPECT_EQ(f.services.events[0].filter_index, 3);
}

TEST_F(ConfigFile, EveryAddressComesBack) {
  ReadPage();
  // Covers every value of the byte, among them 10, 13 and 32, which are white space as characters:
  // the first byte must be taken as the address and not passed over like blanks in the record
  // text.
  for (int address = 0; address <= 255; ++address) {
    form.TDR_adr.SetText(std::to_string(address));
    Save("tdr.cfg");
    // Moves the link off the saved address first, or the open would have nothing to prove; 200
    // itself is the one case that needs another stand-by, 201.
    form.TDR_adr.SetText(address == 200 ? "201" : "200");
    Open("tdr.cfg");
    EXPECT_EQ(form.Link().Address(), address);
    EXPECT_EQ(form.TDR_adr.Text(), std::to_string(address));
  }
  EXPECT_TRUE(f.services.Messages().empty());
}

TEST_F(ConfigFile, OpenPassesOverWhiteSpaceBetweenTheCharacters) {
  ReadPage();
  const PageState saved = Page(form);
  const std::string text = probe::ProbeImageText(f.device->probe.record);
  std::string file = "\xFE";
  // Cuts the 250 characters into five lines of 50, each with CR and LF, so the file grows from 251
  // to 261 bytes while the record stays the same.
  for (std::size_t i = 0; i < text.size(); i += 50) file += text.substr(i, 50) + "\r\n";
  dir.Write("edited.cfg", file);
  Scramble();
  Open("edited.cfg");
  EXPECT_EQ(Page(form), saved);
  EXPECT_TRUE(f.services.Messages().empty());
}

TEST_F(ConfigFile, BadFileLeavesPageAndAddressUnchanged) {
  ReadPage();
  Save("good.cfg");
  const std::string good = dir.Read("good.cfg");
  std::string lower = good;
  // Index 0 is the address byte, so this falls inside the record text. The length stays 251, which
  // lets the file pass the length check and fail on its content.
  lower[100] = 'a';
  std::filesystem::create_directory(dir.path() / "folder.cfg");
  struct Case {
    std::string name;
    std::string message;
  };
  const std::string base = dir.path().string() + "/";
  dir.Write("empty.cfg", "");
  // One byte less than a whole file, the closest a file can come and still be too short.
  dir.Write("short.cfg", good.substr(0, 250));
  dir.Write("lower.cfg", lower);
  dir.Write("address-only.cfg", "\x11");
  // A good record with blanks after it, as an editor might leave: still far
  // too large for a configuration file.
  dir.Write("big.cfg", good + std::string(64 * 1024, ' '));
  std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.cfg");
  // Neither of these two may be read like a file: /dev/zero never ends, and a plain open of a pipe
  // for reading waits until somebody writes to it, which would hang the test.
  ASSERT_EQ(::mkfifo((base + "fifo.cfg").c_str(), 0600), 0);
  const std::vector<Case> cases = {
      {"empty.cfg", "The file " + base + "empty.cfg is too short for a configuration file"},
      {"short.cfg", "The file " + base + "short.cfg is too short for a configuration file"},
      {"address-only.cfg",
       "The file " + base + "address-only.cfg is too short for a configuration file"},
      {"lower.cfg", "Memory error - try later"},
      {"folder.cfg", "Cannot open the file " + base + "folder.cfg"},
      {"missing.cfg", "Cannot open the file " + base + "missing.cfg"},
      {"big.cfg", "The file " + base + "big.cfg is larger than 64 KiB"},
      {"zero.cfg", "Cannot open the file " + base + "zero.cfg: it is not a regular file"},
      {"fifo.cfg", "Cannot open the file " + base + "fifo.cfg: it is not a regular file"},
  };
  // The page now shows address 3, while the good record carries 254 and address-only.cfg carries
  // 17. A load that applied the address before it had checked the rest would show up in the
  // comparison.
  Scramble();
  const PageState before = Page(form);
  for (const auto& c : cases) {
    f.services.Clear();
    Open(c.name);
    EXPECT_EQ(f.services.Messages(), std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(Page(form), before) << c.name;
  }
}

TEST_F(ConfigFile, FailedSaveNeverEmptiesAnExistingFile) {
  const std::string kept = dir.Read("tdr.cfg") + "an earlier configuration";
  dir.Write("tdr.cfg", kept);
  Save("tdr.cfg");  // the page is still empty: its first cell does not convert
  EXPECT_EQ(f.services.Errors(), std::vector<std::string>{"'' is not a valid integer value"});
  EXPECT_EQ(dir.Read("tdr.cfg"), kept);
  ReadPage();
  // The first save failed on text that is no number; this one converts but does not fit, so both
  // kinds of failure are held against the same kept file.
  form.param1.SetCell(1, 1, "256");  // out of its field's range
  Save("tdr.cfg");
  EXPECT_EQ(f.services.Messages().size(), 1u);
  EXPECT_EQ(dir.Read("tdr.cfg"), kept);
}

TEST_F(ConfigFile, FileThatCannotBeWrittenIsReported) {
  ReadPage();
  const std::string path = (dir.path() / "no-such-folder" / "tdr.cfg").string();
  Save(path);
  EXPECT_EQ(f.services.Messages(), std::vector<std::string>{"Cannot create the file " + path});
}

TEST_F(ConfigFile, CancelDoesNothingAndOpenProposesTdrCfgAgain) {
  ReadPage();
  const PageState before = Page(form);
  // No choice is queued for either click, so both dialogs are cancelled.
  form.SaveAs1.Click();
  form.OpenCFG1.Click();
  EXPECT_EQ(Page(form), before);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  ReadPage();
  Save("other.cfg");
  Open("other.cfg");
  // This cancelled open shows two separate things: the dialog proposes its fixed name again, while
  // the status panel goes on naming the file last opened.
  form.OpenCFG1.Click();
  EXPECT_EQ(f.services.events.back().text, "tdr.cfg");
  EXPECT_EQ(form.Status.Panels[2], "other.cfg");
}

TEST_F(ConfigFile, ChosenFilesFolderBecomesTheCurrentFolder) {
  ReadPage();
  std::filesystem::create_directory(dir.path() / "probes");
  Save("probes/a.cfg");
  EXPECT_EQ(std::filesystem::current_path(), dir.path() / "probes");
  EXPECT_EQ(dir.Read("probes/a.cfg").size(), 251u);
  // Cancelling is enough here, since the start folder is set before the dialog is answered.
  form.OpenCFG1.Click();
  EXPECT_EQ(form.OpenDialog1.InitialDir, (dir.path() / "probes").string());
}

}  // namespace
