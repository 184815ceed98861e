// The loggers' state at a glance in the Prometheus text exposition format
// (version 0.0.4), for a node exporter's textfile collector and a scrape of
// serve's /metrics: one gauge family per quantity, each sample labelled
// with the logger's station and the logger.
#pragma once

#include <string>
#include <vector>

#include "collect/logger_status.h"

namespace collect {

// Every family with its HELP and TYPE lines, also when no logger is known
// (datalogger_logger_state: 0 ok, 1 late, 2 failing), label values with
// \, " and a line break escaped. A logger without a value (no record yet,
// a clock that gave no answer) has no sample in that family.
std::string StatusMetrics(const std::vector<StatusRow>& rows);

}  // namespace collect
