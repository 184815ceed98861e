// One widget for each model control: it shows the control's state and turns
// the operator's actions on it into the control's events.
#include <algorithm>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>

#include "gui/form_view.h"
#include "gui/grid_fill.h"
#include "gui/key_codes.h"

namespace gui {
namespace {

QString Show(const std::string& bytes) { return QString::fromLatin1(bytes); }
std::string Take(const QString& text) { return text.toLatin1().toStdString(); }

bool LeavesControl(Qt::FocusReason reason) {
  // Focus going to another window, a popup or the menu bar is no exit.
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
         reason != Qt::MenuBarFocusReason;
}

void ShowText(QLineEdit* line, const app::TTextControl& control) {
  const QString text = Show(control.Text());
  if (line->text() != text) line->setText(text);
  const int caret = static_cast<int>(control.Caret());
  if (line->cursorPosition() != caret || line->hasSelectedText()) line->setCursorPosition(caret);
}

// Keeps a line edit from changing its text by itself: no context menu, no
// drops, no input method; every key goes to the model first.
void HandOverToModel(QLineEdit* line) {
  line->setContextMenuPolicy(Qt::NoContextMenu);
  line->setAcceptDrops(false);
  line->setDragEnabled(false);
  line->setAttribute(Qt::WA_InputMethodEnabled, false);
}

// The whole grid shows: the caption column as wide as its widest caption,
// and a column that a value outgrows widens to it (never narrows). That is
// the grid's natural size; it fills any room beyond.
void FitToTexts(FillingTable* table) {
  QHeaderView* rows = table->verticalHeader();
  QHeaderView* columns = table->horizontalHeader();
  int caption_width = 0;
  for (int r = 0; r < table->rowCount(); ++r)
    if (const QTableWidgetItem* item = table->verticalHeaderItem(r))
      caption_width = std::max(caption_width, rows->fontMetrics().horizontalAdvance(item->text()));
  rows->setFixedWidth(caption_width + 12);
  QList<int> widths = table->NaturalColumnWidths();
  for (int c = 0; c < table->columnCount(); ++c)
    for (int r = 0; r < table->rowCount(); ++r)
      if (const QTableWidgetItem* item = table->item(r, c))
        widths[c] = std::max(widths[c], table->fontMetrics().horizontalAdvance(item->text()) + 10);
  columns->setFixedHeight(columns->fontMetrics().height() + 6);
  table->SetNaturalColumnWidths(widths);
}

}  // namespace

// The operator's keys and focus on one control: key-downs through the
// control's key-down event, typed characters through TypeKey (and so the
// key-press filter), leaving the control raises its exit event.
class FormView::ControlEvents final : public QObject {
 public:
  ControlEvents(FormView& view, app::TObject& control, app::TTextControl* text,
                app::TButton* button, QComboBox* combo, QObject* parent)
      : QObject(parent),
        view_(view),
        control_(control),
        text_(text),
        button_(button),
        combo_(combo) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::FocusIn: view_.Form().SetFocus(&control_); break;
      case QEvent::FocusOut:
        if (text_ != nullptr && text_->OnExit &&
            LeavesControl(static_cast<QFocusEvent*>(event)->reason()))
          view_.Run([this] { text_->OnExit(text_); });
        break;
      case QEvent::KeyPress: return Key(*static_cast<QKeyEvent*>(event));
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool Key(const QKeyEvent& event) {
    const int key = event.key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return false;  // focus moves on
    if (text_ == nullptr) {
      if (button_ == nullptr || !button_->OnKeyDown) return false;
      const auto code = VirtualKey(key);
      if (!code) return false;
      std::uint16_t left = 0;
      view_.Run([&] {
        left = *code;
        button_->OnKeyDown(button_, left, ShiftState(event.modifiers()));
      });
      return left == 0;
    }
    if (view_.HandlerRunning()) return true;
    bool open_list = false;
    view_.Run([&] {
      std::uint16_t left = 0;
      if (const auto code = VirtualKey(key))
        left = text_->KeyDown(*code, ShiftState(event.modifiers()));
      if (const auto typed = TypedCharacter(event)) {
        text_->TypeKey(*typed);
        return;
      }
      if (left != 0) open_list = Navigate(key, event.modifiers());
    });
    if (open_list) combo_->showPopup();
    return true;
  }

  // The field's own handling of a key-down that its handler let through;
  // true when the key opens the list.
  bool Navigate(int key, Qt::KeyboardModifiers modifiers) {
    const std::size_t caret = text_->Caret();
    switch (key) {
      case Qt::Key_Left: text_->SetCaret(caret == 0 ? 0 : caret - 1); break;
      case Qt::Key_Right: text_->SetCaret(caret + 1); break;
      case Qt::Key_Home: text_->SetCaret(0); break;
      case Qt::Key_End: text_->SetCaret(text_->Text().size()); break;
      case Qt::Key_Delete:
        // Deleting after the caret is a backspace one place further on.
        if (caret < text_->Text().size()) {
          text_->SetCaret(caret + 1);
          text_->TypeKey(app::kBackspace);
        }
        break;
      case Qt::Key_Up:
      case Qt::Key_Down: {
        auto* combo = dynamic_cast<app::TComboBox*>(text_);
        if (combo == nullptr || combo->Items.empty()) break;
        if (modifiers & Qt::AltModifier) return key == Qt::Key_Down;
        const int last = static_cast<int>(combo->Items.size()) - 1;
        const int index = std::clamp(combo->ItemIndex + (key == Qt::Key_Down ? 1 : -1), 0, last);
        if (index != combo->ItemIndex) combo->Pick(index);
        break;
      }
      case Qt::Key_F4: return combo_ != nullptr;
      default: break;
    }
    return false;
  }

  FormView& view_;
  app::TObject& control_;
  app::TTextControl* text_;
  app::TButton* button_;
  QComboBox* combo_;
};

QWidget* FormView::Bind(app::TButton& button) {
  auto* widget = new QPushButton(Show(button.Caption));
  widget->setAutoDefault(false);
  connect(widget, &QPushButton::clicked, this,
          [this, &button] { Run([&button] { button.Click(); }); });
  widget->installEventFilter(new ControlEvents(*this, button, nullptr, &button, nullptr, widget));
  Register(button, widget, [this, widget, &button] {
    if (widget->text() != Show(button.Caption)) widget->setText(Show(button.Caption));
    widget->setVisible(Shown(button));
  });
  return widget;
}

QWidget* FormView::BindStop(app::TButton& button) {
  auto* widget = new QPushButton(Show(button.Caption));
  widget->setAutoDefault(false);
  // It acts inside the running readout, which polls for it; no event of
  // the model runs.
  connect(widget, &QPushButton::clicked, this, [this] { RequestStop(); });
  stop_button_ = widget;
  Register(button, widget, [widget, &button] {
    if (widget->text() != Show(button.Caption)) widget->setText(Show(button.Caption));
    widget->setVisible(button.Visible);
  });
  return widget;
}

QWidget* FormView::Bind(app::TLabel& label) {
  auto* widget = new QLabel(Show(label.Caption));
  Register(label, widget, [this, widget, &label] {
    if (widget->text() != Show(label.Caption)) widget->setText(Show(label.Caption));
    widget->setVisible(Shown(label));
  });
  return widget;
}

QWidget* FormView::Bind(app::TEdit& edit) {
  auto* widget = new QLineEdit;
  HandOverToModel(widget);
  if (edit.RightToLeft) widget->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  widget->installEventFilter(new ControlEvents(*this, edit, &edit, nullptr, nullptr, widget));
  // A click moves the caret; the model keeps it.
  connect(widget, &QLineEdit::cursorPositionChanged, this,
          [&edit](int, int position) { edit.SetCaret(static_cast<std::size_t>(position)); });
  Register(edit, widget, [this, widget, &edit] {
    const QSignalBlocker block(widget);
    ShowText(widget, edit);
    widget->setVisible(Shown(edit));
  });
  return widget;
}

QWidget* FormView::Bind(app::TComboBox& combo) {
  auto* widget = new QComboBox;
  widget->setEditable(true);
  widget->setInsertPolicy(QComboBox::NoInsert);
  widget->setMaxVisibleItems(combo.DropDownCount);
  QLineEdit* line = widget->lineEdit();
  HandOverToModel(line);
  line->installEventFilter(new ControlEvents(*this, combo, &combo, nullptr, widget, widget));
  widget->installEventFilter(new ControlEvents(*this, combo, &combo, nullptr, widget, widget));
  connect(widget, &QComboBox::activated, this,
          [this, &combo](int index) { Run([&combo, index] { combo.Pick(index); }); });
  connect(line, &QLineEdit::cursorPositionChanged, this,
          [&combo](int, int position) { combo.SetCaret(static_cast<std::size_t>(position)); });
  Register(combo, widget, [this, widget, line, &combo] {
    const QSignalBlocker block_combo(widget);
    const QSignalBlocker block_line(line);
    QStringList items;
    for (const std::string& item : combo.Items) items << Show(item);
    QStringList shown;
    for (int i = 0; i < widget->count(); ++i) shown << widget->itemText(i);
    if (shown != items) {
      widget->clear();
      widget->addItems(items);
    }
    if (widget->currentIndex() != combo.ItemIndex) widget->setCurrentIndex(combo.ItemIndex);
    ShowText(line, combo);
    widget->setVisible(Shown(combo));
  });
  return widget;
}

QWidget* FormView::Bind(app::TCheckListBox& list) {
  auto* widget = new FillingList;
  widget->setTabKeyNavigation(false);
  widget->setFocusPolicy(Qt::StrongFocus);
  for (const std::string& item : list.Items) {
    auto* row = new QListWidgetItem(Show(item), widget);
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    row->setCheckState(Qt::Unchecked);
  }
  connect(widget, &QListWidget::itemChanged, this, [this, widget, &list](QListWidgetItem* row) {
    const int i = widget->row(row);
    Run([&list, i, checked = row->checkState() == Qt::Checked] {
      list.Checked[static_cast<std::size_t>(i)] = checked;
    });
  });
  Register(list, widget, [this, widget, &list] {
    const QSignalBlocker block(widget);
    for (int i = 0; i < 8; ++i) {
      QListWidgetItem* row = widget->item(i);
      const auto index = static_cast<std::size_t>(i);
      if (row->text() != Show(list.Items[index])) row->setText(Show(list.Items[index]));
      const Qt::CheckState state = list.Checked[index] ? Qt::Checked : Qt::Unchecked;
      if (row->checkState() != state) row->setCheckState(state);
    }
    widget->setVisible(Shown(list));
  });
  return widget;
}

// Row 0 and column 0 of a model grid are its captions: they become the
// table's headers, and the other cells its items.
QWidget* FormView::Bind(app::TStringGrid& grid) {
  auto* widget = new FillingTable(grid.RowCount() - 1, grid.ColCount() - 1);
  widget->setCornerButtonEnabled(false);
  // The arrows move between the cells; Tab leaves the grid.
  widget->setTabKeyNavigation(false);
  for (int r = 1; r < grid.RowCount(); ++r)
    for (int c = 1; c < grid.ColCount(); ++c) widget->setItem(r - 1, c - 1, new QTableWidgetItem);
  connect(widget, &QTableWidget::itemChanged, this, [this, &grid](QTableWidgetItem* item) {
    const int col = item->column() + 1;
    const int row = item->row() + 1;
    Run([&grid, col, row, text = Take(item->text())] { grid.SetCell(col, row, text); });
  });
  Register(grid, widget, [this, widget, &grid] {
    const QSignalBlocker block(widget);
    QStringList columns;
    for (int c = 1; c < grid.ColCount(); ++c) columns << Show(grid.Cell(c, 0));
    QStringList rows;
    for (int r = 1; r < grid.RowCount(); ++r) rows << Show(grid.Cell(0, r));
    bool captions_changed = false;
    for (int c = 0; c < columns.size(); ++c) {
      const QTableWidgetItem* header = widget->horizontalHeaderItem(c);
      if (header != nullptr && header->text() == columns[c]) continue;
      widget->setHorizontalHeaderItem(c, new QTableWidgetItem(columns[c]));
      captions_changed = true;
    }
    for (int r = 0; r < rows.size(); ++r) {
      const QTableWidgetItem* header = widget->verticalHeaderItem(r);
      if (header != nullptr && header->text() == rows[r]) continue;
      widget->setVerticalHeaderItem(r, new QTableWidgetItem(rows[r]));
      captions_changed = true;
    }
    bool cells_changed = false;
    for (int r = 1; r < grid.RowCount(); ++r)
      for (int c = 1; c < grid.ColCount(); ++c) {
        QTableWidgetItem* item = widget->item(r - 1, c - 1);
        const QString text = Show(grid.Cell(c, r));
        if (item->text() == text) continue;
        item->setText(text);
        cells_changed = true;
      }
    if (captions_changed || cells_changed) FitToTexts(widget);
    widget->setVisible(Shown(grid));
  });
  return widget;
}

QWidget* FormView::Bind(app::TSpinEdit& spin) {
  auto* widget = new QSpinBox;
  // Arrow buttons only, no typing.
  widget->findChild<QLineEdit*>()->setReadOnly(true);
  connect(widget, &QSpinBox::valueChanged, this,
          [this, &spin](int value) { Run([&spin, value] { spin.SetValue(value); }); });
  Register(spin, widget, [this, widget, &spin] {
    const QSignalBlocker block(widget);
    if (widget->minimum() != spin.MinValue || widget->maximum() != spin.MaxValue)
      widget->setRange(spin.MinValue, spin.MaxValue);
    if (widget->value() != spin.Value()) widget->setValue(spin.Value());
    widget->setVisible(Shown(spin));
  });
  return widget;
}

QWidget* FormView::Bind(app::TGauge& gauge) {
  auto* widget = new QProgressBar;
  widget->setFormat(QStringLiteral("%p%"));
  widget->setAlignment(Qt::AlignCenter);
  Register(gauge, widget, [this, widget, &gauge] {
    if (widget->maximum() != gauge.MaxValue) widget->setRange(0, gauge.MaxValue);
    if (widget->value() != gauge.Progress) widget->setValue(gauge.Progress);
    const QColor color(QString::fromLatin1(gauge.ForeColor));
    if (widget->palette().color(QPalette::Highlight) != color) {
      QPalette palette = widget->palette();
      palette.setColor(QPalette::Highlight, color);
      widget->setPalette(palette);
    }
    widget->setVisible(Shown(gauge));
  });
  return widget;
}

}  // namespace gui
