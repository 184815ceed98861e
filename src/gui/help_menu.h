// The menu "Help": the window's help page (F1), shown in a window of its
// own, and "About Data Logger": the version, Qt's version, the port in use
// and where it points, the place of the archive in use when it is opened.
#pragma once

#include <QString>
#include <QUrl>

class QMenu;

namespace gui {

class FormView;

struct AboutFacts {
  QString version;     // the program's
  QString qt_version;  // the Qt library's, as it runs
  QString port;        // the port menu's choice: "com5"
  QString device;      // where it points: "/dev/ttyUSB0"
  bool port_open = false;
  QString archive;  // the archive's location; empty without one
};

// The text of the About box.
QString AboutText(const AboutFacts& facts);
// The help's first page; the pages it links lie beside it.
QUrl HelpHome();
// Where the program's documentation is installed: the command line's
// pages, which the help links but does not carry.
QString DocumentationFolder();
// The help window at `page` (a page of the help, with its anchor), or the
// open one turned to it.
void ShowHelp(FormView& view, const QUrl& page = HelpHome());
// The program's version.
QString ProgramVersion();

QMenu* AddHelpMenu(FormView& view);

}  // namespace gui
