#include "serve/pages.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "exports/flag_text.h"
#include "logger/utc_time.h"
#include "quality/quality_flag.h"

namespace serve {
namespace {

constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<link rel="stylesheet" href="/assets/serve.css">
)";

std::string TimeCell(const std::optional<std::int64_t>& seconds) {
  if (!seconds) return "<td class=\"none\">none</td>";
  const std::string text = logger::UtcText(*seconds);
  // "2026-12-31 06:00 UTC": the seconds say little at a glance.
  return "<td><time datetime=\"" + text + "\">" + text.substr(0, 10) + " " + text.substr(11, 5) +
         " UTC</time></td>";
}

std::string AgeText(std::int64_t seconds) {
  if (seconds < 0) return "in the future";
  if (seconds < 3600) return std::to_string(seconds / 60) + " min";
  if (seconds < 2 * 86400) return std::to_string(seconds / 3600) + " h";
  return std::to_string(seconds / 86400) + " days";
}

std::string LoggerRow(const collect::StatusRow& row) {
  const archive::LoggerSummary& logger = row.logger;
  const std::string state(collect::StateText(row.status.state));
  std::string html = "<tr class=\"state-" + state + "\">";
  html += "<td><a href=\"/logger/" + PathSegment(logger.logger) + "\">" +
          HtmlEscaped(logger.logger) + "</a></td>";
  html += "<td><span class=\"state\">" + state + "</span>";
  if (row.status.state == collect::LoggerState::failing)
    html += " <span class=\"why\">" + HtmlEscaped(logger.error) + "</span>";
  if (logger.failed_visits > 0)
    html += " <span class=\"why\">" + std::to_string(logger.failed_visits) +
            (logger.failed_visits == 1 ? " failed visit" : " failed visits") + "</span>";
  html += "</td>";
  html += TimeCell(row.status.last_visit_utc);
  html += TimeCell(row.status.last_record_utc);
  html += row.status.record_age_s ? "<td>" + AgeText(*row.status.record_age_s) + "</td>"
                                  : "<td class=\"none\">none</td>";
  html += logger.clock_drift ? "<td>" + std::to_string(*logger.clock_drift) + " s</td>"
                             : "<td class=\"none\">unknown</td>";
  html += "<td>" + std::to_string(logger.records) + "</td></tr>\n";
  return html;
}

// The shortest text that reads back as `value`.
std::string Number(double value) {
  char text[32];
  return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

// "47.8912° N, 12.1234° E, 475 m above sea level"; "" where the station
// file gives no position.
std::string PositionText(const StationPlace& place) {
  std::string text;
  if (place.latitude && place.longitude)
    text = Number(std::abs(*place.latitude)) + "\u00B0 " + (*place.latitude < 0 ? "S" : "N") +
           ", " + Number(std::abs(*place.longitude)) + "\u00B0 " +
           (*place.longitude < 0 ? "W" : "E");
  if (place.elevation)
    text += (text.empty() ? "" : ", ") + Number(*place.elevation) + " m above sea level";
  return text;
}

std::string StationPosition(const SiteFacts& site, const std::string& station) {
  const auto place = std::find_if(site.stations.begin(), site.stations.end(),
                                  [&](const StationPlace& one) { return one.station == station; });
  if (place == site.stations.end()) return "";
  const std::string text = PositionText(*place);
  if (text.empty()) return "";
  std::string html = "<p class=\"position\"";
  if (place->latitude && place->longitude)
    html += " data-latitude=\"" + Number(*place->latitude) + "\" data-longitude=\"" +
            Number(*place->longitude) + "\"";
  return html + ">" + HtmlEscaped(text) + "</p>\n";
}

// The data's licence and how to cite it; nothing where the station file
// gives neither.
std::string Footer(const DataTerms& terms) {
  if (terms.license.empty() && terms.citation.empty() && terms.doi_address.empty()) return "";
  std::string html = "<footer>\n";
  if (!terms.license.empty())
    html += "<p class=\"license\">Licence: " + HtmlEscaped(terms.license) + "</p>\n";
  if (!terms.citation.empty() || !terms.doi_address.empty()) {
    html += "<p class=\"citation\">Cite as: " + HtmlEscaped(terms.citation);
    if (!terms.doi_address.empty())
      html += std::string(terms.citation.empty() ? "" : " ") + "<a href=\"" +
              HtmlEscaped(terms.doi_address) + "\">" + HtmlEscaped(terms.doi_address) + "</a>";
    html += "</p>\n";
  }
  return html + "</footer>\n";
}

}  // namespace

std::string HtmlEscaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string PathSegment(std::string_view text) {
  std::string segment;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
      segment += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      segment += hex;
    }
  }
  return segment;
}

std::string OverviewPage(const std::vector<collect::StatusRow>& loggers, const SiteFacts& site) {
  std::string page(kHead);
  page += "<title>Stations</title>\n</head>\n<body>\n<h1>Stations</h1>\n";
  if (loggers.empty()) page += "<p class=\"none\">The archive holds no logger yet.</p>\n";
  const collect::StatusRow* previous = nullptr;
  for (const collect::StatusRow& row : loggers) {
    const std::optional<std::string>& station = row.logger.station;
    if (previous == nullptr || previous->logger.station != station) {
      if (previous != nullptr) page += "</tbody></table></div>\n";
      page += "<h2>" + (station ? HtmlEscaped(*station) : "Loggers of no station") + "</h2>\n";
      if (station) page += StationPosition(site, *station);
      page +=
          "<div class=\"table\"><table class=\"loggers\"><thead><tr><th>Logger</th>"
          "<th>State</th><th>Last visit</th><th>Newest record</th><th>Age</th>"
          "<th>Clock drift</th><th>Records</th></tr></thead><tbody>\n";
    }
    page += LoggerRow(row);
    previous = &row;
  }
  if (previous != nullptr) page += "</tbody></table></div>\n";
  page += Footer(site.terms) + "</body>\n</html>\n";
  return page;
}

namespace {

// The operator's flags under the charts, each with its span (UTC), its
// channels and its reason; nothing without any.
std::string FlagsList(const std::vector<archive::OperatorFlag>& flags) {
  if (flags.empty()) return {};
  std::string list = "<h2>Operator's flags</h2>\n<ul class=\"flags\">\n";
  for (const archive::OperatorFlag& flag : flags)
    list +=
        "<li>" + HtmlEscaped(exports::FlagText(flag)) + " (" + HtmlEscaped(flag.by) + ")</li>\n";
  return list + "</ul>\n";
}

// Each quality flag's bit by its name, as the records API's "flags" give
// them: the page's script reads the flags it marks from here.
nlohmann::json FlagBits() {
  nlohmann::json bits = nlohmann::json::object();
  for (const quality::FlagRow& row : quality::kFlags)
    bits[std::string(row.name)] = quality::BitOf(row.flag);
  return bits;
}

}  // namespace

std::string LoggerPage(const LoggerFacts& facts, const DataTerms& terms) {
  nlohmann::json data{{"logger", facts.logger},
                      {"flags", FlagBits()},
                      {"last_record", facts.last_record ? nlohmann::json(*facts.last_record)
                                                        : nlohmann::json(nullptr)},
                      {"records", "/api/logger/" + PathSegment(facts.logger) + "/records"},
                      {"export", "/export/" + PathSegment(facts.logger)}};
  // Inside <script> only "</" could end it early: every "<" goes as \u003c.
  std::string json;
  for (const char c : data.dump()) json += c == '<' ? std::string("\\u003c") : std::string(1, c);
  const std::string name = HtmlEscaped(facts.logger);
  std::string page(kHead);
  page += "<link rel=\"stylesheet\" href=\"/assets/dygraph.min.css\">\n<title>" + name +
          "</title>\n</head>\n<body>\n<p class=\"back\"><a href=\"/\">Stations</a></p>\n<h1>" +
          name + "</h1>\n";
  if (facts.station)
    page += "<p class=\"station\">Station " + HtmlEscaped(*facts.station) + "</p>\n";
  page += R"(<nav class="spans">
<button data-span="day">Day</button><button data-span="week">Week</button><button data-span="month">Month</button><button data-span="year">Year</button><button data-span="all">All</button>
<label class="daily" title="For spans over a month"><input type="checkbox" id="daily" disabled> Daily means</label>
</nav>
<p class="span-line"><span id="span"></span> <span class="hint">Drag across a chart to zoom; double-click to go back.</span></p>
<p class="downloads">Download this span: <a id="download-csv" href="#">CSV</a> · <a id="download-netcdf" href="#">netCDF</a></p>
<p id="message" class="none"></p>
<div id="charts"></div>
)";
  page += FlagsList(facts.flags);
  page += R"(<script id="logger-facts" type="application/json">)";
  page += json;
  page += "</script>\n" + Footer(terms) +
          "<script src=\"/assets/dygraph.min.js\"></script>\n"
          "<script src=\"/assets/logger.js\"></script>\n</body>\n</html>\n";
  return page;
}

}  // namespace serve
