/*
 * Turns a model caption into menu text with a keyboard mnemonic, and menu text back into what the
 * user sees. MenuText looks the item's name up in a fixed table and uses the marked caption only
 * if ShownText, applied to it, gives exactly the caption passed in. Otherwise the caption is
 * escaped and gets no mnemonic.
 */
#include "gui/menu_text.h"

#include <map>
#include <string_view>

namespace gui {
namespace {

// The model's menu items and their captions with the mnemonic marked. The
// letters are unique within each menu.
const std::map<std::string_view, std::string_view>& MarkedCaptions() {
  static const std::map<std::string_view, std::string_view> marked{
      {"OpenCFG1", "&Open CFG"},
      {"SaveAs1", "&Save CFG"},
      {"Read1", "&Read"},
      {"counter1", "&counter"},
      {"broadcast1", "&broad_cast"},
      {"version1", "&version"},
      {"ChannelCFG1", "C&hannel CFG"},
      {"ComPort1", "Select &Com Port"},
      {"com11", "com&1"},
      {"com21", "com&2"},
      {"com31", "com&3"},
      {"com41", "com&4"},
      {"com51", "com&5"},
      {"com61", "com&6"},
      {"com71", "com&7"},
      {"com81", "com&8"},
      {"OtherPort1", "&Other..."},
      {"Tarvik1", "&Tarvik"},
      {"Downloadsoftware1", "&Download software"},
      {"Readbotloaderversion1", "Read &botloader version"},
      {"Onewire1", "&AUX IN"},
      {"search1wire1", "&Search sensors"},
  };
  return marked;
}

}  // namespace

QString MenuText(const std::string& name, const std::string& caption) {
  const QString plain = QString::fromLatin1(caption);
  const auto& marked = MarkedCaptions();
  if (auto it = marked.find(name); it != marked.end()) {
    const QString text =
        QString::fromLatin1(it->second.data(), static_cast<qsizetype>(it->second.size()));
    // A caption changed by the program keeps no stale mnemonic.
    if (ShownText(text) == plain) return text;
  }
  QString escaped = plain;
  // A caption "A&B" becomes "A&&B", so the menu shows the "&" instead of underlining the B.
  return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString ShownText(const QString& text) {
  QString shown;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // The character after a marker is copied as it is, so "&&" yields one "&" and "com&5" yields
    // "com5". An "&" at the very end is kept.
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

}  // namespace gui
