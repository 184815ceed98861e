/*
 * Turns the outcome of a request into words for the user: fixed texts come from one table, and
 * boxes that need the address or port name are put together on call. An empty box text means that
 * no box is due, as read_allClick takes it. ProbeRecordBox defers to BoxOf for three outcomes and
 * gives the others one common text.
 */
#include "app/outcome_text.h"

#include <array>

#include "app/port_state.h"
#include "app/window_texts.h"

namespace app {
namespace {

using devlink::Outcome;

constexpr std::array<OutcomeText, 6> kOutcomeTexts{{
    {Outcome::ok, "", "", ""},
    {Outcome::no_answer, "no answer", "no answer from the logger", ""},
    {Outcome::short_reply, "reply came short", "the logger's reply came short", msg::kMemoryError},
    {Outcome::garbled_reply, "bad reply", "the logger's reply is garbled", msg::kMemoryError},
    {Outcome::line_gone, "line gone", "the line to the logger is gone", ""},
    {Outcome::cancelled, "cancelled", "stopped before the logger answered", ""},
}};

}  // namespace

const OutcomeText& TextOf(Outcome outcome) {
  for (const OutcomeText& row : kOutcomeTexts)
    if (row.outcome == outcome) return row;
  // An outcome without a row gets the ok row, whose texts are empty.
  return kOutcomeTexts.front();
}

std::string BoxOf(Outcome outcome, int address, const std::string& port_name) {
  if (outcome == Outcome::no_answer) return msg::NoAnswer(address, port_name);
  // What a request on the port tells once its line is gone.
  if (outcome == Outcome::line_gone)
    return msg::PortNotOpen({port_name, "", PortState::line_lost}, std::nullopt);
  return std::string(TextOf(outcome).box);
}

std::string ProbeRecordBox(Outcome outcome, int address, const std::string& port_name) {
  if (outcome == Outcome::no_answer || outcome == Outcome::line_gone || outcome == Outcome::ok)
    return BoxOf(outcome, address, port_name);
  // Short, garbled and cancelled replies all come here, so cancelled has a box although BoxOf
  // gives it none.
  return msg::kMemoryError;
}

}  // namespace app
