// The texts of menu entries with their keyboard mnemonics. The model's
// captions stay as they are; the view marks one letter of each ("Select
// &Com Port", "com&5"), so that Alt and the letter open a menu and the
// letter alone picks its entry.
#pragma once

#include <string>

#include <QString>

namespace gui {

// The text of the model's menu item `name` with the caption `caption`: its
// mnemonic where the view has one for that caption, and every other "&"
// doubled, so that it shows as it is.
QString MenuText(const std::string& name, const std::string& caption);
// The text as the menu shows it: the mnemonic's "&" gone, "&&" as "&".
QString ShownText(const QString& text);

}  // namespace gui
