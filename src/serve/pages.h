// The HTML of the pages: the overview of every station and logger, drawn
// here in full, and the shell of a logger's page, whose charts its script
// (web/logger.js) draws from the records API.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "collect/logger_status.h"
#include "serve/site_facts.h"

namespace serve {

std::string HtmlEscaped(std::string_view text);
// The text as one segment of a URL path: all but letters, digits and -._~ as %XX.
std::string PathSegment(std::string_view text);

// The loggers as `status` gives them, under their stations, each station
// with its position; the footer with the data's licence and citation.
std::string OverviewPage(const std::vector<collect::StatusRow>& loggers, const SiteFacts& site);

struct LoggerFacts {
  std::string logger;
  std::optional<std::string> station;
  std::optional<std::int64_t> last_record;  // UTC seconds
  std::vector<archive::OperatorFlag> flags{};  // the operator's flags in force, oldest first
};

std::string LoggerPage(const LoggerFacts& facts, const DataTerms& terms);

}  // namespace serve
