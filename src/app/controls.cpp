/*
 * Changes the state of the model's controls and calls their handler slots directly, so a handler
 * has finished before the call that raised it returns. Typing and program writes share one text
 * and caret: TypeKey reports each change it makes, while SetText reports only where the control
 * type asks for it. Combo boxes build on that silence, as Select writes the text and Pick adds the
 * single event. The setters of masks, spin values, timers and check marks raise none.
 */
#include "app/controls.h"

#include <algorithm>
#include <cctype>

namespace app {

const char* KindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::edit: return "edit";
    case ControlKind::combo_box: return "combo box";
    case ControlKind::check_list_box: return "check list box";
    case ControlKind::string_grid: return "string grid";
    case ControlKind::button: return "button";
    case ControlKind::label: return "label";
    case ControlKind::spin_edit: return "spin edit";
    case ControlKind::gauge: return "gauge";
    case ControlKind::status_bar: return "status bar";
    case ControlKind::timer: return "timer";
    case ControlKind::menu_item: return "menu item";
    case ControlKind::notebook: return "notebook";
    case ControlKind::file_dialog: return "file dialog";
  }
  return "control";
}

// Equal text returns early and leaves the caret alone; new text moves it to the end. MaxLength and
// LowerCase act on typing only. The state is stored before OnChange runs, so the handler reads the
// new text.
void TTextControl::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  caret_ = text_.size();
  if (RaisesChangeOnProgramWrite() && OnChange) OnChange(this);
}

void TTextControl::SetCaret(std::size_t position) { caret_ = std::min(position, text_.size()); }

void TTextControl::TypeKey(char key) {
  // The handler gets the key by reference, before LowerCase is applied, and may replace it or set
  // it to 0 to drop it.
  if (OnKeyPress) OnKeyPress(this, key);
  if (key == 0) return;
  caret_ = std::min(caret_, text_.size());
  if (key == kBackspace) {
    if (caret_ == 0) return;
    text_.erase(caret_ - 1, 1);
    --caret_;
  } else {
    // With MaxLength 3 and the text "254", another digit ends here and no OnChange follows.
    if (MaxLength != 0 && text_.size() >= MaxLength) return;
    // std::tolower is undefined for negative values other than EOF, which bytes from 0x80 up can
    // become where char is signed.
    if (LowerCase) key = static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
    text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(caret_), key);
    ++caret_;
  }
  if (OnChange) OnChange(this);
}

std::uint16_t TTextControl::KeyDown(std::uint16_t key, unsigned shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
  return key;
}

TEdit::TEdit(std::string name, std::string text)
    : TTextControl(std::move(name), ControlKind::edit) {
  SetText(text);
}

TComboBox::TComboBox(std::string name, std::string text, int drop_down_count)
    : TTextControl(std::move(name), ControlKind::combo_box), DropDownCount(drop_down_count) {
  SetText(text);
}

void TComboBox::Select(int index) {
  if (index < 0 || index >= static_cast<int>(Items.size())) {
    ItemIndex = -1;
    return;
  }
  ItemIndex = index;
  SetText(Items[static_cast<std::size_t>(index)]);
}

void TComboBox::Pick(int index) {
  Select(index);
  // Select wrote the text silently, so this is the only change event; it is raised even if the
  // index was out of range or the text stayed the same.
  if (OnChange) OnChange(this);
}

TCheckListBox::TCheckListBox(std::string name, std::array<std::string, 8> items)
    : TObject(std::move(name), ControlKind::check_list_box), Items(std::move(items)) {}

std::uint8_t TCheckListBox::Mask() const {
  std::uint8_t mask = 0;
  // Items 0 and 2 ticked give 1 + 4 = 5; SetMask(5) ticks those two and clears the other six.
  for (int i = 0; i < 8; ++i)
    if (Checked[i]) mask = static_cast<std::uint8_t>(mask | (1u << i));
  return mask;
}

void TCheckListBox::SetMask(std::uint8_t mask) {
  for (int i = 0; i < 8; ++i) Checked[i] = (mask >> i) & 1u;
}

TStringGrid::TStringGrid(std::string name, int cols, int rows)
    : TObject(std::move(name), ControlKind::string_grid),
      cols_(cols),
      rows_(rows),
      cells_(static_cast<std::size_t>(cols * rows)) {}

const std::string& TStringGrid::Cell(int col, int row) const {
  // Cells lie row by row: column 1, row 2 of a three-column grid is index 2 * 3 + 1 = 7. at()
  // throws std::out_of_range past the last cell.
  return cells_.at(static_cast<std::size_t>(row * cols_ + col));
}

void TStringGrid::SetCell(int col, int row, std::string text) {
  cells_.at(static_cast<std::size_t>(row * cols_ + col)) = std::move(text);
}

TButton::TButton(std::string name, std::string caption)
    : TObject(std::move(name), ControlKind::button), Caption(std::move(caption)) {}

void TButton::Click() {
  if (OnClick) OnClick(this);
}

TLabel::TLabel(std::string name, std::string caption)
    : TObject(std::move(name), ControlKind::label), Caption(std::move(caption)) {}

TSpinEdit::TSpinEdit(std::string name, int max_value, int value, int tag)
    : TObject(std::move(name), ControlKind::spin_edit),
      MaxValue(max_value),
      Tag(tag),
      value_(value) {}

// With the range 0 to 200, 250 is stored as 200 and -5 as 0. std::clamp needs MinValue <=
// MaxValue; the constructor stores its value unclamped.
void TSpinEdit::SetValue(int value) { value_ = std::clamp(value, MinValue, MaxValue); }

TGauge::TGauge(std::string name) : TObject(std::move(name), ControlKind::gauge) {}

TStatusBar::TStatusBar(std::string name) : TObject(std::move(name), ControlKind::status_bar) {}

TTimer::TTimer(std::string name, unsigned interval_ms)
    : TObject(std::move(name), ControlKind::timer), interval_(interval_ms) {}

void TTimer::SetInterval(unsigned interval_ms) {
  // Setting the same interval again must not count up, or a running countdown would start afresh.
  // SetEnabled keeps the same rule, and counts switching off as well as on.
  if (interval_ms == interval_) return;
  interval_ = interval_ms;
  ++generation_;
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  ++generation_;
}

TMenuItem::TMenuItem(std::string name, std::string caption, bool visible)
    : TObject(std::move(name), ControlKind::menu_item), Caption(std::move(caption)) {
  Visible = visible;
}

void TMenuItem::Click() {
  if (OnClick) OnClick(this);
}

void TMenuItem::SetChecked(bool checked) {
  Checked = checked;
  // Only ticking a radio item under a parent reaches the siblings. They are cleared directly in
  // Checked, and those with another GroupIndex keep their mark.
  if (!checked || !RadioItem || Parent == nullptr) return;
  for (TMenuItem* sibling : Parent->Children)
    if (sibling != this && sibling->RadioItem && sibling->GroupIndex == GroupIndex)
      sibling->Checked = false;
}

TNotebook::TNotebook(std::string name, std::vector<std::string> pages)
    : TObject(std::move(name), ControlKind::notebook), Pages(std::move(pages)) {}

TFileDialog::TFileDialog(std::string name, Mode mode, std::string filter, int filter_index)
    : TObject(std::move(name), ControlKind::file_dialog),
      DialogMode(mode),
      Filter(std::move(filter)),
      FilterIndex(filter_index) {}

}  // namespace app
