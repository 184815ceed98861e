// A logger's status as `datalogger-cli status` writes it, one JSON object.
#pragma once

#include <nlohmann/json.hpp>

#include "serve/station_source.h"

namespace serve {

nlohmann::json StatusJson(const LoggerStatus& status);

}  // namespace serve
