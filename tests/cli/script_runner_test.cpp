// The script runner in-process: the window model on the in-memory line with
// a simulated device and a virtual clock, the command line's own window
// services, the output captured.
#include "cli/script_runner.h"

#include <gtest/gtest.h>

#include <sstream>

#include "port/memory_port.h"
#include "sim/sim_bus.h"
#include "support/form_fixture.h"
#include "support/temp_dir.h"

namespace {

struct ScriptFixture {
  ScriptFixture() {
    bus.AddDevice(254, "T12345FE");
    auto memory_port = std::make_unique<port::MemoryPort>(line, &bus, testing_support::kTestDevice);
    port = memory_port.get();
    app::FormOptions options;
    options.startup_device = testing_support::kTestDevice;
    form = std::make_unique<app::TForm1>(services, clock, std::move(memory_port), options);
    form->Create();
    loop = std::make_unique<cli::EventLoop>(*form, clock);
    port->ClearEvents();
  }

  // Runs `script`; the exit status.
  int Run(const std::string& script) {
    cli::ScriptRunner runner(*form, services, *loop, out);
    std::istringstream in(script);
    return runner.Run(in, err);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream text(out.str());
    for (std::string l; std::getline(text, l);) lines.push_back(l);
    return lines;
  }

  port::VirtualClock clock;
  port::MemoryLine line{clock};
  sim::SimBus bus;
  std::ostringstream out;
  std::ostringstream err;
  cli::CliServices services{&out};
  port::MemoryPort* port = nullptr;
  std::unique_ptr<app::TForm1> form;
  std::unique_ptr<cli::EventLoop> loop;
};

TEST(ScriptRunner, PrintWritesOneJsonLinePerKind) {
  struct Case {
    const char* line;
    const char* json;
  };
  const Case cases[] = {
      {"print TDR_adr", R"({"name":"TDR_adr","kind":"edit","text":"254"})"},
      {"print Label47", R"({"name":"Label47","kind":"label","text":"data logger state"})"},
      {"print switch_mois_eps", R"({"name":"switch_mois_eps","kind":"button","text":"M","tag":0})"},
      {"print ComboBox1",
       R"({"name":"ComboBox1","kind":"combo box","text":"empty","items":[],"index":-1})"},
      {"print CH1",
       R"({"name":"CH1","kind":"check list box","items":["1","2","3","4","5","6","7","8"],)"
       R"("ticked":[false,false,false,false,false,false,false,false]})"},
      {"print DLparameters",
       R"({"name":"DLparameters","kind":"string grid","cells":[[""," OFFS","DIVS"],["NORMAL","",""]]})"},
      {"print channels 3 0",
       R"({"name":"channels","kind":"string grid","cell":[3,0],"text":" DT"})"},
      {"print pll16", R"({"name":"pll16","kind":"spin edit","value":130})"},
      {"print BarProgress", R"({"name":"BarProgress","kind":"gauge","progress":0,"max":100})"},
      {"print Status",
       R"({"name":"Status","kind":"status bar","panels":[" Send Bytes: "," Read Bytes:",""]})"},
      {"print com51",
       R"({"name":"com51","kind":"menu item","text":"com5","checked":true,"visible":true})"},
      {"print Timer3", R"({"name":"Timer3","kind":"timer","enabled":false,"interval":400})"},
  };
  for (const Case& c : cases) {
    ScriptFixture f;
    EXPECT_EQ(f.Run(c.line), 0) << c.line;
    EXPECT_EQ(f.Lines(), std::vector<std::string>{c.json}) << c.line;
  }
}

TEST(ScriptRunner, TypingGoesThroughTheKeyFilterAndTheMaximumLength) {
  ScriptFixture f;
  // "254" is full: typed digits are dropped, as typing would drop them.
  EXPECT_EQ(f.Run("type TDR_adr 17\nprint TDR_adr\n"), 0);
  EXPECT_EQ(f.form->Link().Address(), 254);
  // Three backspaces empty it; letters are filtered; the fourth digit is dropped.
  EXPECT_EQ(f.Run("backspace TDR_adr\nbackspace TDR_adr\nbackspace TDR_adr\ntype TDR_adr 1x7y89\n"
                  "print TDR_adr\n"),
            0);
  EXPECT_EQ(f.Lines(),
            (std::vector<std::string>{R"({"name":"TDR_adr","kind":"edit","text":"254"})",
                                      R"({"name":"TDR_adr","kind":"edit","text":"178"})"}));
  EXPECT_EQ(f.form->Link().Address(), 178);
}

TEST(ScriptRunner, TheProgramsWritesIgnoreTheMaximumLengthAndRaiseTheChangeEvent) {
  ScriptFixture f;
  EXPECT_EQ(f.Run("set Modbus_adr 12345\nprint Modbus_adr\nset TDR_adr 300\nset TDR_adr 1 2\n"), 0);
  EXPECT_EQ(f.Lines(), (std::vector<std::string>{
                           R"({"name":"Modbus_adr","kind":"edit","text":"12345"})",
                           "{\"message\":\"przekroczona warto\u015B\u0107 maksymalna 255.\"}",
                           R"({"error":"'1 2' is not a valid integer value"})"}));
}

TEST(ScriptRunner, LeaveRaisesTheExitEvent) {
  ScriptFixture f;
  EXPECT_EQ(f.Run("set Modbus_adr \nleave Modbus_adr\nprint Modbus_adr\n"), 0);
  EXPECT_EQ(f.Lines(),
            std::vector<std::string>{R"({"name":"Modbus_adr","kind":"edit","text":"0"})"});
}

TEST(ScriptRunner, TicksCellsAndSpinsAreTheOperatorsEdits) {
  ScriptFixture f;
  EXPECT_EQ(f.Run("tick CH1 2 1\ncell param1 1 7 \u00E9t\u00E9\nspin pll16 999\nspin div16 -4\n"
                  "print param1 1 7\n"),
            0);
  EXPECT_TRUE(f.form->CH[1]->Checked[2]);
  // Stored one byte a character, shown as UTF-8 again.
  EXPECT_EQ(f.form->param1.Cell(1, 7), "\xE9t\xE9");
  EXPECT_EQ(f.Lines(),
            std::vector<std::string>{"{\"name\":\"param1\",\"kind\":\"string grid\",\"cell\":[1,7],"
                                     "\"text\":\"\u00E9t\u00E9\"}"});
  EXPECT_EQ(f.form->pll16.Value(), 200);
  EXPECT_EQ(f.form->div16.Value(), 0);
}

TEST(ScriptRunner, AnswersAndChoicesWaitForTheNextBox) {
  ScriptFixture f;
  EXPECT_EQ(f.Run("answer yes\nchoose /tmp/a b.cfg\nchoose cancel\n"), 0);
  EXPECT_TRUE(f.services.Confirm("q", "DA1.0"));
  EXPECT_FALSE(f.services.Confirm("q", "DA1.0"));  // none queued: No
  EXPECT_TRUE(f.services.RunFileDialog(f.form->SaveDialog1));
  EXPECT_EQ(f.form->SaveDialog1.FileName, "/tmp/a b.cfg");
  EXPECT_FALSE(f.services.RunFileDialog(f.form->OpenDialog1));
  EXPECT_EQ(f.Lines(),
            (std::vector<std::string>{
                R"({"confirm":"q","title":"DA1.0","answer":"yes"})",
                R"({"confirm":"q","title":"DA1.0","answer":"no"})",
                R"({"dialog":"save","file_name":"","filter_index":1,"answer":"/tmp/a b.cfg"})",
                R"({"dialog":"open","file_name":"","filter_index":2,"answer":null})"}));
}

TEST(ScriptRunner, TheFileChosenIsThePathAsWritten) {
  testing_support::TempCurrentDir dir;
  // A configuration file for the device at 17, under a name that is not ASCII.
  const std::string path = dir.Write("\u00E9t\u00E9.cfg", "\x11" + std::string(250, '0'));
  ScriptFixture f;
  EXPECT_EQ(f.Run("choose " + path + "\nclick OpenCFG1\nprint TDR_adr\n"), 0);
  EXPECT_EQ(f.Lines().back(), R"({"name":"TDR_adr","kind":"edit","text":"17"})");
  EXPECT_EQ(f.form->Link().Address(), 17);
}

TEST(ScriptRunner, WaitLetsTimePassAndFiresTheDueTimer) {
  ScriptFixture f;
  int fired = 0;
  f.form->Timer3.OnTimer = [&](app::TObject*) {
    ++fired;
    f.form->Timer3.SetEnabled(false);
  };
  f.form->Timer3.SetInterval(100);
  f.form->Timer3.SetEnabled(true);
  f.loop->Track();
  const std::int64_t start = f.clock.MonotonicUs();
  EXPECT_EQ(f.Run("wait 60\n"), 0);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(f.Run("wait 60\n"), 0);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(f.clock.MonotonicUs() - start, 120'000);
}

TEST(ScriptRunner, TheAddressTypedReachesTheDBFrame) {
  ScriptFixture f;
  EXPECT_EQ(f.Run("set TDR_adr \ntype TDR_adr 17\nclick start_dl\nprint Status\n"), 0);
  EXPECT_EQ(f.port->WrittenBytes(), testing_support::FrameBytes(0x11, "DB"));
  EXPECT_EQ(
      f.Lines(),
      std::vector<std::string>{
          R"({"name":"Status","kind":"status bar","panels":["Send Bytes:26"," Read Bytes:",""]})"});
}

TEST(ScriptRunner, ABadLineEndsTheScriptWithStatus2NamingTheLine) {
  struct Case {
    const char* bad_line;
    const char* message;
  };
  for (const Case& c : {Case{"click nosuch", "line 3: unknown control 'nosuch'"},
                        Case{"type start_dl 1", "line 3: type: 'start_dl' is a button"},
                        Case{"pick ComboBox1 0", "line 3: pick: no item 0"},
                        Case{"print channels 5 0", "line 3: print: no such cell"},
                        Case{"jump start_dl", "line 3: unknown command 'jump'"}}) {
    ScriptFixture f;
    const std::string script =
        std::string("# start\nprint TDR_adr\n") + c.bad_line + "\nclick start_dl\nprint TDR_adr\n";
    EXPECT_EQ(f.Run(script), 2) << c.bad_line;
    EXPECT_EQ(f.err.str(), std::string(c.message) + "\n");
    EXPECT_EQ(f.Lines().size(), 1u) << "nothing after the bad line runs";
    EXPECT_TRUE(f.port->WrittenBytes().empty());
  }
}

}  // namespace
