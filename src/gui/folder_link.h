// The folder of a measurement file, offered in the status bar where the
// desktop has a file manager to open it with.
#pragma once

#include <QString>

namespace gui {

// Whether the desktop names a program that opens folders (xdg-mime's
// default for inode/directory).
bool DesktopOpensFolders();

// The status bar's link to the folder of `file` (a full path); "" for none.
QString FolderLinkText(const QString& file);

}  // namespace gui
