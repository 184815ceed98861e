// What the operator reads in the window, its help pages and its tips says
// what to do in words: no source files, classes or command lines (those are
// the command line's pages).
#pragma once

#include <QRegularExpression>

namespace testing_support {

// A developer's or a command line's word: "src/", "form.cpp", "app::",
// "datalogger-cli", "--archive", "$HOME", "TZ=", "export SERIES".
inline const QRegularExpression& DeveloperText() {
  static const QRegularExpression text(
      R"((\b(src|tests|scripts|bench)/)|\w\.(cpp|h)\b|\w::\w|datalogger-(cli|sim)|(^|\s)--[a-z]|\$\w|\bTZ=|\bexport [A-Z]{2,})");
  return text;
}

}  // namespace testing_support
