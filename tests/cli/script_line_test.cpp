// The lines of a script: what each verb takes, and what is malformed.
#include <gtest/gtest.h>

#include "cli/script_runner.h"

namespace {

using cli::ParseScriptLine;
using cli::ScriptError;
using cli::ScriptLine;

struct Good {
  const char* line;
  const char* verb;
  const char* name;
  std::vector<long> numbers;
  std::optional<std::string> text;
};

TEST(ScriptLine, GoodLines) {
  const Good cases[] = {
      {"click start_dl", "click", "start_dl", {}, std::nullopt},
      {"type TDR_adr 17", "type", "TDR_adr", {}, "17"},
      // TEXT is the rest of the line as it stands: blanks kept, may be empty.
      {"type nadr1w  a b ", "type", "nadr1w", {}, " a b "},
      {"type TDR_adr", "type", "TDR_adr", {}, ""},
      {"set TDR_adr ", "set", "TDR_adr", {}, ""},
      // A CR at the line end is not part of TEXT.
      {"set TDR_adr 12\r", "set", "TDR_adr", {}, "12"},
      {"backspace TDR_adr", "backspace", "TDR_adr", {}, std::nullopt},
      {"pick ComboBox1 2", "pick", "ComboBox1", {2}, std::nullopt},
      {"tick CH1 7 1", "tick", "CH1", {7, 1}, std::nullopt},
      {"cell param1 1 7 300", "cell", "param1", {1, 7}, "300"},
      {"cell param1 1 7 ", "cell", "param1", {1, 7}, ""},
      {"spin pll16 250", "spin", "pll16", {250}, std::nullopt},
      {"leave Modbus_adr", "leave", "Modbus_adr", {}, std::nullopt},
      {"keydown ComboBox1 40", "keydown", "ComboBox1", {40}, std::nullopt},
      {"answer yes", "answer", "", {}, "yes"},
      {"answer no", "answer", "", {}, "no"},
      {"choose /tmp/my file.cfg", "choose", "", {}, "/tmp/my file.cfg"},
      {"choose cancel", "choose", "", {}, "cancel"},
      {"wait 400", "wait", "", {400}, std::nullopt},
      {"wait 86400000", "wait", "", {86400000}, std::nullopt},  // one day, the longest
      {"print Status", "print", "Status", {}, std::nullopt},
      {"print channels 3 0", "print", "channels", {3, 0}, std::nullopt},
  };
  for (const Good& c : cases) {
    auto parsed = ParseScriptLine(c.line);
    auto* line = std::get_if<ScriptLine>(&parsed);
    ASSERT_NE(line, nullptr) << c.line;
    EXPECT_EQ(line->verb, c.verb) << c.line;
    EXPECT_EQ(line->name, c.name) << c.line;
    EXPECT_EQ(line->numbers, c.numbers) << c.line;
    EXPECT_EQ(line->text, c.text) << c.line;
  }
}

TEST(ScriptLine, BlankLinesAndCommentsAreSkipped) {
  for (const char* line : {"", "\r", "   ", "\t", " \t \r", "# a comment", "#click start_dl"})
    EXPECT_TRUE(std::holds_alternative<std::monostate>(ParseScriptLine(line))) << line;
}

TEST(ScriptLine, MalformedLines) {
  for (const char* line : {
           "clack start_dl",      // unknown command
           "Click start_dl",      // commands are lower case
           " click start_dl",     // no leading blank
           "click",               // no control
           "click  start_dl",     // one blank separates
           "click start_dl now",  // nothing after the name
           "pick ComboBox1",      // INDEX missing
           "pick ComboBox1 x",    // INDEX not a number
           "pick ComboBox1 1x",
           "tick CH1 8 1",  // ITEM 0 to 7
           "tick CH1 0 2",  // 0 or 1
           "tick CH1 0",
           "cell param1 1",  // ROW missing
           "spin pll16",
           "keydown ComboBox1 70000",
           "keydown ComboBox1 -1",
           "answer",
           "answer maybe",
           "choose",
           "wait",
           "wait -5",
           "wait 86400001",  // more than a day: surely a slip
           "wait 9223372036854775807",
           "wait 5 ms",
           "print channels 3",  // COL without ROW
           "print Status now",
       })
    EXPECT_TRUE(std::holds_alternative<ScriptError>(ParseScriptLine(line))) << line;
}

}  // namespace
