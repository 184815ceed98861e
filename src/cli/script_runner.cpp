#include "cli/script_runner.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "app/convert.h"
#include "cli/control_json.h"

namespace cli {
namespace {

// Splits off the next blank-separated word.
std::string_view NextWord(std::string_view& rest) {
  const std::size_t blank = rest.find(' ');
  std::string_view word = rest.substr(0, blank);
  rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
  return word;
}

std::optional<long> Number(std::string_view word) {
  long value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc{} || end != word.data() + word.size() || word.empty()) return std::nullopt;
  return value;
}

struct VerbShape {
  std::string_view verb;
  bool has_name;
  int numbers;
  bool has_text;
};

constexpr VerbShape kVerbs[] = {
    {"click", true, 0, false},   {"type", true, 0, true},     {"backspace", true, 0, false},
    {"set", true, 0, true},      {"pick", true, 1, false},    {"tick", true, 2, false},
    {"cell", true, 2, true},     {"spin", true, 1, false},    {"leave", true, 0, false},
    {"keydown", true, 1, false}, {"answer", false, 0, true},  {"choose", false, 0, true},
    {"wait", false, 1, false},   {"print", true, 0, false},
};

}  // namespace

std::variant<std::monostate, ScriptLine, ScriptError> ParseScriptLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // A line of nothing but blanks is a blank line too.
  if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#')
    return std::monostate{};
  std::string_view rest = line;
  ScriptLine out;
  out.verb = std::string(NextWord(rest));
  const VerbShape* shape = nullptr;
  for (const auto& v : kVerbs)
    if (v.verb == out.verb) shape = &v;
  if (shape == nullptr) return ScriptError{"unknown command '" + out.verb + "'"};
  if (shape->has_name) {
    out.name = std::string(NextWord(rest));
    if (out.name.empty()) return ScriptError{out.verb + ": a control name is missing"};
  }
  int numbers = shape->numbers;
  // print NAME takes an optional COL ROW.
  if (out.verb == "print" && !rest.empty()) numbers = 2;
  for (int i = 0; i < numbers; ++i) {
    auto n = Number(NextWord(rest));
    if (!n) return ScriptError{out.verb + ": a number is missing or malformed"};
    out.numbers.push_back(*n);
  }
  if (shape->has_text) {
    out.text = std::string(rest);
  } else if (!rest.empty()) {
    return ScriptError{out.verb + ": unexpected text after the arguments"};
  }
  if (out.verb == "answer" && *out.text != "yes" && *out.text != "no")
    return ScriptError{"answer: yes or no expected"};
  if (out.verb == "choose" && out.text->empty()) return ScriptError{"choose: a path or cancel expected"};
  if (out.verb == "tick" && (out.numbers[0] < 0 || out.numbers[0] > 7 || out.numbers[1] < 0 ||
                             out.numbers[1] > 1))
    return ScriptError{"tick: item 0 to 7 and 0 or 1 expected"};
  if (out.verb == "wait" && out.numbers[0] < 0) return ScriptError{"wait: a negative time"};
  if (out.verb == "wait" && out.numbers[0] > kLongestWaitMs)
    return ScriptError{"wait: at most " + std::to_string(kLongestWaitMs) + " ms (one day)"};
  if (out.verb == "keydown" && (out.numbers[0] < 0 || out.numbers[0] > 0xFFFF))
    return ScriptError{"keydown: a key code 0 to 65535 expected"};
  return out;
}

ScriptRunner::ScriptRunner(app::TForm1& form, CliServices& services, EventLoop& loop,
                           std::ostream& out)
    : form_(form), services_(services), loop_(loop), out_(out) {}

std::optional<std::string> ScriptRunner::Execute(const ScriptLine& line) {
  using app::ControlKind;
  const std::string& verb = line.verb;
  if (verb == "answer") {
    services_.QueueAnswer(*line.text == "yes");
    return std::nullopt;
  }
  if (verb == "choose") {
    services_.QueueChoice(*line.text == "cancel" ? std::nullopt : line.text);
    return std::nullopt;
  }
  if (verb == "wait") {
    loop_.Wait(line.numbers[0]);
    return std::nullopt;
  }
  app::TObject* control = form_.Find(line.name);
  if (control == nullptr) return "unknown control '" + line.name + "'";
  const ControlKind kind = control->Kind();
  auto wrong_kind = [&] {
    return std::optional<std::string>(verb + ": '" + line.name + "' is a " + app::KindName(kind));
  };
  auto* text_control = (kind == ControlKind::edit || kind == ControlKind::combo_box)
                           ? static_cast<app::TTextControl*>(control)
                           : nullptr;

  if (verb == "print") {
    if (line.numbers.empty()) {
      out_ << Dump(ControlJson(*control)) << '\n';
    } else {
      if (kind != ControlKind::string_grid) return wrong_kind();
      const auto& grid = static_cast<app::TStringGrid&>(*control);
      if (line.numbers[0] < 0 || line.numbers[0] >= grid.ColCount() || line.numbers[1] < 0 ||
          line.numbers[1] >= grid.RowCount())
        return std::string("print: no such cell");
      out_ << Dump(GridCellJson(grid, static_cast<int>(line.numbers[0]),
                                static_cast<int>(line.numbers[1])))
           << '\n';
    }
    out_.flush();
    return std::nullopt;
  }
  if (verb == "click") {
    if (kind == ControlKind::button) static_cast<app::TButton*>(control)->Click();
    else if (kind == ControlKind::menu_item) static_cast<app::TMenuItem*>(control)->Click();
    else if (kind == ControlKind::notebook) {
      auto* notebook = static_cast<app::TNotebook*>(control);
      if (notebook->OnClick) notebook->OnClick(notebook);
    } else return wrong_kind();
  } else if (verb == "type") {
    if (text_control == nullptr) return wrong_kind();
    for (char c : app::Utf8ToLatin1(*line.text)) text_control->TypeKey(c);
  } else if (verb == "backspace") {
    if (text_control == nullptr) return wrong_kind();
    text_control->SetCaret(text_control->Text().size());
    text_control->TypeKey(app::kBackspace);
  } else if (verb == "set") {
    if (text_control == nullptr) return wrong_kind();
    text_control->SetText(app::Utf8ToLatin1(*line.text));
  } else if (verb == "pick") {
    if (kind != ControlKind::combo_box) return wrong_kind();
    auto* combo = static_cast<app::TComboBox*>(control);
    if (line.numbers[0] < 0 || line.numbers[0] >= static_cast<long>(combo->Items.size()))
      return std::string("pick: no item ") + std::to_string(line.numbers[0]);
    combo->Pick(static_cast<int>(line.numbers[0]));
  } else if (verb == "tick") {
    if (kind != ControlKind::check_list_box) return wrong_kind();
    static_cast<app::TCheckListBox*>(control)->Checked[static_cast<std::size_t>(line.numbers[0])] =
        line.numbers[1] == 1;
  } else if (verb == "cell") {
    if (kind != ControlKind::string_grid) return wrong_kind();
    auto* grid = static_cast<app::TStringGrid*>(control);
    if (line.numbers[0] < 0 || line.numbers[0] >= grid->ColCount() || line.numbers[1] < 0 ||
        line.numbers[1] >= grid->RowCount())
      return std::string("cell: no such cell");
    grid->SetCell(static_cast<int>(line.numbers[0]), static_cast<int>(line.numbers[1]),
                  app::Utf8ToLatin1(*line.text));
  } else if (verb == "spin") {
    if (kind != ControlKind::spin_edit) return wrong_kind();
    // Held to the range: first to what the control can hold at all.
    const long value = std::clamp<long>(line.numbers[0], std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max());
    static_cast<app::TSpinEdit*>(control)->SetValue(static_cast<int>(value));
  } else if (verb == "leave") {
    if (text_control == nullptr) return wrong_kind();
    if (text_control->OnExit) text_control->OnExit(text_control);
  } else if (verb == "keydown") {
    if (text_control != nullptr) {
      text_control->KeyDown(static_cast<std::uint16_t>(line.numbers[0]));
    } else if (kind == ControlKind::button) {
      auto* button = static_cast<app::TButton*>(control);
      std::uint16_t key = static_cast<std::uint16_t>(line.numbers[0]);
      if (button->OnKeyDown) button->OnKeyDown(button, key, 0);
    } else {
      return wrong_kind();
    }
  }
  loop_.Track();
  return std::nullopt;
}

int ScriptRunner::Run(std::istream& script, std::ostream& err) {
  std::string text;
  for (long number = 1; std::getline(script, text); ++number) {
    auto parsed = ParseScriptLine(text);
    if (auto* bad = std::get_if<ScriptError>(&parsed)) {
      err << "line " << number << ": " << bad->message << '\n';
      return 2;
    }
    auto* line = std::get_if<ScriptLine>(&parsed);
    if (line == nullptr) continue;
    if (auto problem = Execute(*line)) {
      err << "line " << number << ": " << *problem << '\n';
      return 2;
    }
  }
  return 0;
}

}  // namespace cli
