// The operator's keys as the window model takes them: a key-down carries a
// Windows virtual-key code and the shift state, a key-press one character.
#pragma once

#include <cstdint>
#include <optional>

#include <Qt>

class QKeyEvent;

namespace gui {

// Bits of the shift state handed to key-down handlers.
inline constexpr unsigned kShift = 1;
inline constexpr unsigned kAlt = 2;
inline constexpr unsigned kCtrl = 4;

// The virtual-key code of a Qt key, nullopt for keys without one.
std::optional<std::uint16_t> VirtualKey(int qt_key);
unsigned ShiftState(Qt::KeyboardModifiers modifiers);
// The character a key-press delivers to a text field: a printable byte
// (0x20 to 0xFF but DEL) or backspace; nullopt for everything else
// (Enter, Tab, Ctrl chords, characters beyond one byte).
std::optional<char> TypedCharacter(const QKeyEvent& event);

}  // namespace gui
