// The window as a model: named controls that hold text, items, ticks and
// numbers, and raise events. The logic works on these alone; the Qt view
// and the script runner draw and drive them.
//
// Texts are byte strings as the devices and the operator's keys give them
// (one byte a character); the view shows bytes 0x80 to 0xFF as U+0080 to
// U+00FF.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace app {

class TObject;
using TNotifyEvent = std::function<void(TObject* sender)>;
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;
using TKeyEvent = std::function<void(TObject* sender, std::uint16_t& key, unsigned shift)>;

enum class ControlKind {
  edit,
  combo_box,
  check_list_box,
  string_grid,
  button,
  label,
  spin_edit,
  gauge,
  status_bar,
  timer,
  menu_item,
  notebook,
  file_dialog
};
const char* KindName(ControlKind kind);

inline constexpr char kBackspace = 8;

class TObject {
 public:
  TObject(std::string name, ControlKind kind) : name_(std::move(name)), kind_(kind) {}
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;

  const std::string& Name() const { return name_; }
  ControlKind Kind() const { return kind_; }

  bool Visible = true;
  std::string Hint;

 private:
  std::string name_;
  ControlKind kind_;
};

// Text with a caret, shared by edits and the edit field of combo boxes.
class TTextControl : public TObject {
 public:
  using TObject::TObject;

  const std::string& Text() const { return text_; }
  // The program writes the text: a change event only when it differs (for
  // edits; combo boxes raise none, see TComboBox).
  void SetText(const std::string& text);
  // One key-press as typing delivers it: the key-press handler first; a kept
  // character is inserted at the caret (backspace deletes before it) and the
  // change event follows. Characters beyond MaxLength are dropped.
  void TypeKey(char key);
  // The caret (selection start = end), clamped to the text.
  std::size_t Caret() const { return caret_; }
  void SetCaret(std::size_t position);
  // A key-down; returns the key code left by the handler (0: swallowed).
  std::uint16_t KeyDown(std::uint16_t key, unsigned shift = 0);

  std::size_t MaxLength = 0;  // 0: no limit
  bool LowerCase = false;
  bool RightToLeft = false;
  TNotifyEvent OnChange;
  TNotifyEvent OnExit;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyDown;

 protected:
  virtual bool RaisesChangeOnProgramWrite() const = 0;

 private:
  std::string text_;
  std::size_t caret_ = 0;
};

class TEdit final : public TTextControl {
 public:
  TEdit(std::string name, std::string text);

 protected:
  bool RaisesChangeOnProgramWrite() const override { return true; }
};

class TComboBox final : public TTextControl {
 public:
  TComboBox(std::string name, std::string text, int drop_down_count);

  std::vector<std::string> Items;
  int ItemIndex = -1;
  int DropDownCount;
  // The operator picks item `index` from the list: index and text set,
  // change event raised.
  void Pick(int index);
  // The program chooses item `index`: index and text set, no event.
  void Select(int index);

 protected:
  bool RaisesChangeOnProgramWrite() const override { return false; }
};

class TCheckListBox final : public TObject {
 public:
  TCheckListBox(std::string name, std::array<std::string, 8> items);
  std::array<std::string, 8> Items;
  std::array<bool, 8> Checked{};
  // Bit i for ticked item i.
  std::uint8_t Mask() const;
  void SetMask(std::uint8_t mask);
};

class TStringGrid final : public TObject {
 public:
  TStringGrid(std::string name, int cols, int rows);
  int ColCount() const { return cols_; }
  int RowCount() const { return rows_; }
  const std::string& Cell(int col, int row) const;
  void SetCell(int col, int row, std::string text);

 private:
  int cols_;
  int rows_;
  std::vector<std::string> cells_;
};

class TButton final : public TObject {
 public:
  TButton(std::string name, std::string caption);
  std::string Caption;
  int Tag = 0;
  TNotifyEvent OnClick;
  TKeyEvent OnKeyDown;
  void Click();
};

class TLabel final : public TObject {
 public:
  TLabel(std::string name, std::string caption);
  std::string Caption;
};

class TSpinEdit final : public TObject {
 public:
  TSpinEdit(std::string name, int max_value, int value, int tag);
  int MinValue = 0;
  int MaxValue;
  int Tag;
  int Value() const { return value_; }
  void SetValue(int value);  // held to the range

 private:
  int value_;
};

class TGauge final : public TObject {
 public:
  explicit TGauge(std::string name);
  int Progress = 0;
  int MaxValue = 100;
  std::string ForeColor = "green";
};

class TStatusBar final : public TObject {
 public:
  explicit TStatusBar(std::string name);
  std::array<std::string, 3> Panels;
  std::array<int, 3> PanelWidths{100, 120, 50};
};

// A timer of the model. Whoever runs the event loop fires it; Generation
// tells it when the countdown starts afresh (enabled, or a new interval).
class TTimer final : public TObject {
 public:
  TTimer(std::string name, unsigned interval_ms);
  unsigned Interval() const { return interval_; }
  bool Enabled() const { return enabled_; }
  void SetInterval(unsigned interval_ms);
  void SetEnabled(bool enabled);
  unsigned long Generation() const { return generation_; }
  TNotifyEvent OnTimer;

 private:
  unsigned interval_;
  bool enabled_ = false;
  unsigned long generation_ = 0;
};

class TMenuItem final : public TObject {
 public:
  TMenuItem(std::string name, std::string caption, bool visible = true);
  std::string Caption;
  bool Checked = false;
  bool RadioItem = false;
  int GroupIndex = 0;
  int Tag = 0;
  std::vector<TMenuItem*> Children;
  TMenuItem* Parent = nullptr;
  TNotifyEvent OnClick;
  void Click();
  // Puts the check mark here; radio siblings of the same group lose theirs.
  void SetChecked(bool checked);
};

class TNotebook final : public TObject {
 public:
  TNotebook(std::string name, std::vector<std::string> pages);
  std::vector<std::string> Pages;
  int Width = 0;
  int Height = 0;
  TNotifyEvent OnClick;
};

class TFileDialog final : public TObject {
 public:
  enum class Mode { open, save };
  TFileDialog(std::string name, Mode mode, std::string filter, int filter_index);
  Mode DialogMode;
  std::string Filter;
  int FilterIndex;
  std::string InitialDir;
  std::string FileName;
};

}  // namespace app
