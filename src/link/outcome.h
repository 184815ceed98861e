// How an exchange with a device ended, in the words every layer shares:
// each exchange's result carries one, and the operator's message for it is
// looked up in one table of the window's layer (app/outcome_text.h).
#pragma once

namespace devlink {

enum class Outcome {
  ok,             // the reply came whole and decoded
  no_answer,      // not one byte within the read time-outs
  short_reply,    // some bytes, fewer than the reply length
  garbled_reply,  // whole, but a character failed the hex digit rule
  line_gone,      // the port failed or closed under the exchange
  cancelled,      // the stop was asked between two requests
};

}  // namespace devlink
