// The one QApplication of the plot view's tests, drawing off screen.
#pragma once

#include <QApplication>
#include <cstdlib>

namespace testing_support {

inline void EnsureOffscreenApplication() {
  if (QApplication::instance() != nullptr) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "test_plotview";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives for the whole test program
}

}  // namespace testing_support
