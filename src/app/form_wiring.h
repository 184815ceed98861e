// The window's wiring as one table: which events of which controls run
// which of the 49 handlers, and what each handler does in plain words. The
// handlers keep the window's names (Button20Click, Button1Click, ...); the
// purpose column says what they are. TForm1 binds its events from this
// table, and readers (tests, a help page) can list it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/controls.h"

namespace app {

class TForm1;

enum class FormEvent {
  OnCreate,
  OnDestroy,
  OnClick,
  OnChange,
  OnExit,
  OnKeyPress,
  OnKeyDown,
  OnTimer
};
const char* EventName(FormEvent event);

// The window itself, the source of OnCreate and OnDestroy.
inline constexpr std::string_view kWindowName = "Form1";

using NotifyHandler = void (TForm1::*)(TObject*);
using KeyPressHandler = void (TForm1::*)(TObject*, char&);
using KeyDownHandler = void (TForm1::*)(TObject*, std::uint16_t&, unsigned);
using FormHandler = std::variant<NotifyHandler, KeyPressHandler, KeyDownHandler>;

struct EventSource {
  std::string control;  // a control's name, or kWindowName
  FormEvent event;
};

struct WiringRow {
  std::vector<EventSource> sources;  // every event that runs the handler
  std::string_view handler_name;
  FormHandler handler;
  std::string_view purpose;
};

// The slot of `event` on `control`, of the type its handlers take; none when
// the control has no such event (OnCreate and OnDestroy are the window's).
using EventSlot = std::variant<std::monostate, TNotifyEvent*, TKeyPressEvent*, TKeyEvent*>;
EventSlot SlotOf(TObject& control, FormEvent event);

// One row per handler, in the window's order: main panel, service page,
// menus, timers, the window's own.
const std::vector<WiringRow>& FormWiring();

}  // namespace app
