#include "cli/script_runner.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "cli/control_json.h"
#include "link/latin1_text.h"

namespace cli {
namespace {

// Splits off the next blank-separated word.
constexpr std::string_view NextWord(std::string_view& rest) {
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

// What a line carries after its verb, read from the verb's usage: NAME is a
// control, TEXT or a choice of words ("yes|no") the rest of the line as it
// stands, every other word one number; numbers in [ ] come all or none.
struct Arguments {
  bool name = false;
  int numbers = 0;
  int optional_numbers = 0;
  bool text = false;
};

constexpr Arguments ArgumentsOf(std::string_view usage) {
  Arguments arguments;
  bool optional = false;
  while (!usage.empty()) {
    std::string_view word = NextWord(usage);
    if (word.starts_with('[')) {
      optional = true;
      word.remove_prefix(1);
    }
    const bool group_ends = word.ends_with(']');
    if (group_ends) word.remove_suffix(1);
    if (word == "NAME")
      arguments.name = true;
    else if (word == "TEXT" || word.find('|') != std::string_view::npos)
      arguments.text = true;
    else if (optional)
      ++arguments.optional_numbers;
    else
      ++arguments.numbers;
    if (group_ends) optional = false;
  }
  return arguments;
}

// What an action works on: the line, its control (verbs with NAME) and the
// runner's services.
struct Step {
  const ScriptLine& line;
  app::TObject* control;
  CliServices& services;
  EventLoop& loop;
  std::ostream& out;
};

using Outcome = std::optional<std::string>;  // the error, if any
using Check = Outcome (*)(const ScriptLine& line);
using Action = Outcome (*)(const Step& step);

Outcome WrongKind(const Step& step) {
  return step.line.verb + ": '" + step.line.name + "' is a " + app::KindName(step.control->Kind());
}

app::TTextControl* TextControl(app::TObject& control) {
  const app::ControlKind kind = control.Kind();
  return kind == app::ControlKind::edit || kind == app::ControlKind::combo_box
             ? static_cast<app::TTextControl*>(&control)
             : nullptr;
}

// The grid cell (COL, ROW) of the line's first two numbers, if the grid has it.
bool HasCell(const app::TStringGrid& grid, const ScriptLine& line) {
  return line.numbers[0] >= 0 && line.numbers[0] < grid.ColCount() && line.numbers[1] >= 0 &&
         line.numbers[1] < grid.RowCount();
}

// --- Checks of a parsed line beyond its shape -----------------------------

Outcome CheckAnswer(const ScriptLine& line) {
  if (*line.text != "yes" && *line.text != "no") return "answer: yes or no expected";
  return std::nullopt;
}

Outcome CheckChoice(const ScriptLine& line) {
  if (line.text->empty()) return "choose: a path or cancel expected";
  return std::nullopt;
}

Outcome CheckTick(const ScriptLine& line) {
  if (line.numbers[0] < 0 || line.numbers[0] > 7 || line.numbers[1] < 0 || line.numbers[1] > 1)
    return "tick: item 0 to 7 and 0 or 1 expected";
  return std::nullopt;
}

Outcome CheckWait(const ScriptLine& line) {
  if (line.numbers[0] < 0) return "wait: a negative time";
  if (line.numbers[0] > kLongestWaitMs)
    return "wait: at most " + std::to_string(kLongestWaitMs) + " ms (one day)";
  return std::nullopt;
}

Outcome CheckKeyCode(const ScriptLine& line) {
  if (line.numbers[0] < 0 || line.numbers[0] > 0xFFFF)
    return "keydown: a key code 0 to 65535 expected";
  return std::nullopt;
}

// --- Actions ----------------------------------------------------------------

Outcome Answer(const Step& step) {
  step.services.QueueAnswer(*step.line.text == "yes");
  return std::nullopt;
}

Outcome Choose(const Step& step) {
  const auto& text = step.line.text;
  step.services.QueueChoice(*text == "cancel" ? std::nullopt : text);
  return std::nullopt;
}

Outcome Wait(const Step& step) {
  step.loop.Wait(step.line.numbers[0]);
  return std::nullopt;
}

Outcome Print(const Step& step) {
  if (step.line.numbers.empty()) {
    step.out << Dump(ControlJson(*step.control)) << '\n';
  } else {
    if (step.control->Kind() != app::ControlKind::string_grid) return WrongKind(step);
    const auto& grid = static_cast<app::TStringGrid&>(*step.control);
    if (!HasCell(grid, step.line)) return std::string("print: no such cell");
    step.out << Dump(GridCellJson(grid, static_cast<int>(step.line.numbers[0]),
                                  static_cast<int>(step.line.numbers[1])))
             << '\n';
  }
  step.out.flush();
  return std::nullopt;
}

Outcome Click(const Step& step) {
  switch (step.control->Kind()) {
    case app::ControlKind::button: static_cast<app::TButton*>(step.control)->Click(); break;
    case app::ControlKind::menu_item: static_cast<app::TMenuItem*>(step.control)->Click(); break;
    case app::ControlKind::notebook: {
      auto* notebook = static_cast<app::TNotebook*>(step.control);
      if (notebook->OnClick) notebook->OnClick(notebook);
      break;
    }
    default: return WrongKind(step);
  }
  return std::nullopt;
}

Outcome Type(const Step& step) {
  app::TTextControl* text_control = TextControl(*step.control);
  if (text_control == nullptr) return WrongKind(step);
  for (char c : devlink::Utf8ToLatin1(*step.line.text)) text_control->TypeKey(c);
  return std::nullopt;
}

Outcome Backspace(const Step& step) {
  app::TTextControl* text_control = TextControl(*step.control);
  if (text_control == nullptr) return WrongKind(step);
  text_control->SetCaret(text_control->Text().size());
  text_control->TypeKey(app::kBackspace);
  return std::nullopt;
}

Outcome Set(const Step& step) {
  app::TTextControl* text_control = TextControl(*step.control);
  if (text_control == nullptr) return WrongKind(step);
  text_control->SetText(devlink::Utf8ToLatin1(*step.line.text));
  return std::nullopt;
}

Outcome Pick(const Step& step) {
  if (step.control->Kind() != app::ControlKind::combo_box) return WrongKind(step);
  auto* combo = static_cast<app::TComboBox*>(step.control);
  const long index = step.line.numbers[0];
  if (index < 0 || index >= static_cast<long>(combo->Items.size()))
    return std::string("pick: no item ") + std::to_string(index);
  combo->Pick(static_cast<int>(index));
  return std::nullopt;
}

Outcome Tick(const Step& step) {
  if (step.control->Kind() != app::ControlKind::check_list_box) return WrongKind(step);
  static_cast<app::TCheckListBox*>(step.control)
      ->Checked[static_cast<std::size_t>(step.line.numbers[0])] = step.line.numbers[1] == 1;
  return std::nullopt;
}

Outcome Cell(const Step& step) {
  if (step.control->Kind() != app::ControlKind::string_grid) return WrongKind(step);
  auto* grid = static_cast<app::TStringGrid*>(step.control);
  if (!HasCell(*grid, step.line)) return std::string("cell: no such cell");
  grid->SetCell(static_cast<int>(step.line.numbers[0]), static_cast<int>(step.line.numbers[1]),
                devlink::Utf8ToLatin1(*step.line.text));
  return std::nullopt;
}

Outcome Spin(const Step& step) {
  if (step.control->Kind() != app::ControlKind::spin_edit) return WrongKind(step);
  // Held to the range: first to what the control can hold at all.
  const long value = std::clamp<long>(step.line.numbers[0], std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max());
  static_cast<app::TSpinEdit*>(step.control)->SetValue(static_cast<int>(value));
  return std::nullopt;
}

Outcome Leave(const Step& step) {
  app::TTextControl* text_control = TextControl(*step.control);
  if (text_control == nullptr) return WrongKind(step);
  if (text_control->OnExit) text_control->OnExit(text_control);
  return std::nullopt;
}

Outcome KeyDown(const Step& step) {
  auto key = static_cast<std::uint16_t>(step.line.numbers[0]);
  if (app::TTextControl* text_control = TextControl(*step.control)) {
    text_control->KeyDown(key);
  } else if (step.control->Kind() == app::ControlKind::button) {
    auto* button = static_cast<app::TButton*>(step.control);
    if (button->OnKeyDown) button->OnKeyDown(button, key, 0);
  } else {
    return WrongKind(step);
  }
  return std::nullopt;
}

// --- The verbs ----------------------------------------------------------------

struct Verb {
  std::string_view verb;
  std::string_view usage;  // what follows the verb, as the script's reference writes it
  Arguments arguments;
  Check check;  // nullptr: the shape is all there is to check
  Action action;
  bool raises_events;  // the event loop then notes a timer armed or stopped
};

constexpr Verb MakeVerb(std::string_view verb, std::string_view usage, Check check, Action action,
                        bool raises_events) {
  return {verb, usage, ArgumentsOf(usage), check, action, raises_events};
}

constexpr Verb kVerbs[] = {
    MakeVerb("click", "NAME", nullptr, Click, true),
    MakeVerb("type", "NAME TEXT", nullptr, Type, true),
    MakeVerb("backspace", "NAME", nullptr, Backspace, true),
    MakeVerb("set", "NAME TEXT", nullptr, Set, true),
    MakeVerb("pick", "NAME INDEX", nullptr, Pick, true),
    MakeVerb("tick", "NAME ITEM 0/1", CheckTick, Tick, true),
    MakeVerb("cell", "NAME COL ROW TEXT", nullptr, Cell, true),
    MakeVerb("spin", "NAME VALUE", nullptr, Spin, true),
    MakeVerb("leave", "NAME", nullptr, Leave, true),
    MakeVerb("keydown", "NAME CODE", CheckKeyCode, KeyDown, true),
    MakeVerb("answer", "yes|no", CheckAnswer, Answer, false),
    MakeVerb("choose", "PATH|cancel", CheckChoice, Choose, false),
    MakeVerb("wait", "MS", CheckWait, Wait, false),
    MakeVerb("print", "NAME [COL ROW]", nullptr, Print, false),
};

const Verb* FindVerb(std::string_view verb) {
  for (const Verb& v : kVerbs)
    if (v.verb == verb) return &v;
  return nullptr;
}

}  // namespace

std::variant<std::monostate, ScriptLine, ScriptError> ParseScriptLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // A line of nothing but blanks is a blank line too.
  if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#')
    return std::monostate{};
  std::string_view rest = line;
  ScriptLine out;
  out.verb = std::string(NextWord(rest));
  const Verb* verb = FindVerb(out.verb);
  if (verb == nullptr) return ScriptError{"unknown command '" + out.verb + "'"};
  const Arguments& arguments = verb->arguments;
  if (arguments.name) {
    out.name = std::string(NextWord(rest));
    if (out.name.empty()) return ScriptError{out.verb + ": a control name is missing"};
  }
  auto take_numbers = [&](int count) {
    for (int i = 0; i < count; ++i) {
      auto n = Number(NextWord(rest));
      if (!n) return false;
      out.numbers.push_back(*n);
    }
    return true;
  };
  if (!take_numbers(arguments.numbers) ||
      (!rest.empty() && !take_numbers(arguments.optional_numbers)))
    return ScriptError{out.verb + ": a number is missing or malformed"};
  if (arguments.text) {
    out.text = std::string(rest);
  } else if (!rest.empty()) {
    return ScriptError{out.verb + ": unexpected text after the arguments"};
  }
  if (verb->check != nullptr)
    if (auto problem = verb->check(out)) return ScriptError{*problem};
  return out;
}

ScriptRunner::ScriptRunner(app::TForm1& form, CliServices& services, EventLoop& loop,
                           std::ostream& out)
    : form_(form), services_(services), loop_(loop), out_(out) {}

std::optional<std::string> ScriptRunner::Execute(const ScriptLine& line) {
  const Verb* verb = FindVerb(line.verb);
  if (verb == nullptr) return "unknown command '" + line.verb + "'";
  app::TObject* control = nullptr;
  if (verb->arguments.name) {
    control = form_.Find(line.name);
    if (control == nullptr) return "unknown control '" + line.name + "'";
  }
  if (auto problem = verb->action(Step{line, control, services_, loop_, out_})) return problem;
  if (verb->raises_events) loop_.Track();
  return std::nullopt;
}

int ScriptRunner::Run(std::istream& script, std::ostream& err) {
  std::string text;
  // An interrupt ends the script before its next line.
  for (long number = 1; !loop_.Interrupted() && std::getline(script, text); ++number) {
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
