// The view's small conversions: keys into the model's codes, the dialogs'
// filter lists into Qt's. The Qt application of the whole test program
// starts here.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "app/form.h"
#include "gui/file_filter.h"
#include "gui/key_codes.h"

namespace {

// Holds the one QApplication that the test program's widgets and key events rely on, and checks
// the conversions on plain values without a window. googletest calls SetUp before the first test
// and TearDown after the last, so the application is not created during static initialization.
// Each test then compares what a conversion returns with a fixed expectation, where nullopt means
// that there is no result.
class QtApplication final : public testing::Environment {
 public:
  void SetUp() override { application_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { application_.reset(); }

 private:
  // QApplication keeps references to argc and argv, so both are members declared before it and
  // outlive it.
  int argc_ = 1;
  // Eight letters and the terminating null.
  char name_[9] = "test_gui";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

// The variable exists so that the registration runs before main; googletest takes ownership of the
// environment and deletes it.
[[maybe_unused]] testing::Environment* const qt_application =
    testing::AddGlobalTestEnvironment(new QtApplication);

TEST(KeyCodes, QtKeysBecomeVirtualKeyCodes) {
  const std::vector<std::pair<int, std::uint16_t>> cases{
      {Qt::Key_A, 0x41},      {Qt::Key_Z, 0x5A},         {Qt::Key_7, 0x37},
      {Qt::Key_Left, 0x25},   {Qt::Key_Up, 0x26},        {Qt::Key_Right, 0x27},
      {Qt::Key_Down, 0x28},   {Qt::Key_Home, 0x24},      {Qt::Key_End, 0x23},
      {Qt::Key_Delete, 0x2E}, {Qt::Key_Backspace, 0x08}, {Qt::Key_Return, 0x0D},
      {Qt::Key_F1, 0x70},     {Qt::Key_F12, 0x7B},       {Qt::Key_Minus, 0xBD}};
  for (const auto& [qt, code] : cases) EXPECT_EQ(gui::VirtualKey(qt), code) << qt;
  // A key without a code gives nullopt, not zero.
  EXPECT_EQ(gui::VirtualKey(Qt::Key_MediaPlay), std::nullopt);
  EXPECT_EQ(gui::ShiftState(Qt::ShiftModifier | Qt::ControlModifier), gui::kShift | gui::kCtrl);
}

TEST(KeyCodes, OnlyPrintableBytesAndBackspaceAreTyped) {
  auto typed = [](int key, const QString& text, Qt::KeyboardModifiers modifiers = {}) {
    return gui::TypedCharacter(QKeyEvent(QEvent::KeyPress, key, modifiers, text));
  };
  EXPECT_EQ(typed(Qt::Key_X, "x"), 'x');
  EXPECT_EQ(typed(Qt::Key_Space, " "), ' ');
  EXPECT_EQ(typed(Qt::Key_Backspace, "\b"), app::kBackspace);
  // U+00E9 fits one byte. The cast matters where char is signed, as 0xE9 is then negative.
  EXPECT_EQ(typed(0, QString(QChar(0xE9))), static_cast<char>(0xE9));
  EXPECT_EQ(typed(Qt::Key_Return, "\r"), std::nullopt);
  EXPECT_EQ(typed(Qt::Key_Tab, "\t"), std::nullopt);
  // Ctrl+V arrives as the control character 0x16, which must not enter a field.
  EXPECT_EQ(typed(Qt::Key_V, "\x16", Qt::ControlModifier), std::nullopt);
  EXPECT_EQ(typed(0, QString(QChar(0x015B))), std::nullopt);  // beyond one byte
}

TEST(FileFilters, DialogListsBecomeQtFilters) {
  // The two dialogs' lists as the window holds them.
  const app::TFileDialog open("o", app::TFileDialog::Mode::open,
                              "all files   *.*|*.*|hex files    *.hex|*.hex|configuration file   "
                              "*.cfg|*.cfg|graph files *.grf|*.grf",
                              2);
  EXPECT_EQ(gui::QtNameFilters(open.Filter),
            (QStringList{"all files *.* (*)", "hex files *.hex (*.hex)",
                         "configuration file *.cfg (*.cfg)", "graph files *.grf (*.grf)"}));
  // Patterns split by semicolons become one group split by spaces.
  EXPECT_EQ(gui::QtNameFilters("text|*.txt;*.log"), QStringList{"text (*.txt *.log)"});
  EXPECT_EQ(gui::QtNameFilters(""), QStringList{});
}

}  // namespace
