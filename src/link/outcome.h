// How an exchange with a device ended, in the words every layer shares:
// each exchange's result carries one, and the operator's message for it is
// looked up in one table of the window's layer (app/outcome_text.h).
#pragma once

#include <optional>

namespace devlink {

enum class Outcome {
  ok,             // the reply came whole and decoded
  no_answer,      // not one byte within the read time-outs
  short_reply,    // some bytes, fewer than the reply length
  garbled_reply,  // whole, but a character failed the hex digit rule
  line_gone,      // the port failed or closed under the exchange
  cancelled,      // the stop was asked between two requests
};

// How a layer's exchange of many requests ended: the line's outcome when
// the line ended it, else one of the layer's own ends (`Own`, an enum of
// that layer). Neither (Outcome::ok without an own end) is an exchange
// with nothing to tell. A layer adds its own end; it never re-maps the
// line's outcome into one.
template <typename Own>
class Ending {
 public:
  constexpr Ending(Outcome line) : line_(line) {}
  constexpr Ending(Own own) : own_(own) {}

  // The line's outcome; ok when the layer ended the exchange itself.
  constexpr Outcome Line() const { return line_; }
  // The layer's own end; nullopt when the line ended the exchange.
  constexpr std::optional<Own> OwnEnd() const { return own_; }

  friend constexpr bool operator==(const Ending&, const Ending&) = default;

 private:
  Outcome line_ = Outcome::ok;
  std::optional<Own> own_;
};

}  // namespace devlink
