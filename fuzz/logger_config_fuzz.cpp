// The "DR" reply: the logger configuration, and its way back as the "DS"
// payload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "logger/logger_config.h"
#include "port/bytes.h"

namespace {}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto config = logger::ParseLoggerConfigReply(std::span(data, size));
  if (!config) return 0;
  for (const std::string& serial : config->Serials)
    if (serial.size() > logger::kSerialNumberLength) std::abort();
  // What was read goes back unchanged.
  const std::string payload = logger::BuildLoggerConfigPayload(config->Image, config->Serials);
  if (payload.size() != logger::kConfigTextLength) std::abort();
  const auto again = logger::ParseLoggerConfigReply(port::AsBytes(payload));
  if (!again || again->Serials != config->Serials ||
      logger::BuildLoggerConfigPayload(again->Image, again->Serials) != payload)
    std::abort();
  for (auto parameter : {logger::ConfigParameter::offs, logger::ConfigParameter::divs})
    logger::GetParameter(config->Image, parameter);
  return 0;
}
