#include "exports/flag_text.h"

#include "logger/utc_time.h"

namespace exports {

std::string FlagText(const archive::OperatorFlag& flag) {
  std::string channels;
  for (const std::string& head : flag.channels) channels += (channels.empty() ? "" : " ") + head;
  return std::to_string(flag.id) + " " + flag.reason + ": " +
         (channels.empty() ? "every channel" : channels) + ", " + logger::UtcText(flag.from_utc) +
         " - " + logger::UtcText(flag.to_utc);
}

}  // namespace exports
