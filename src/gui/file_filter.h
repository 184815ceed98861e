// The file dialogs' filter lists in Qt's syntax. The model writes them as
// pairs "description|patterns|description|patterns..." with patterns
// separated by ";"; Qt wants "description (patterns)" with blanks between
// the patterns. "*.*" means every file, as on the devices' home system.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

namespace gui {

QStringList QtNameFilters(const std::string& filter);

}  // namespace gui
