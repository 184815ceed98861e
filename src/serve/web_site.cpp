#include "serve/web_site.h"

#include <charconv>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <ostream>
#include <string_view>
#include <system_error>

#include "collect/logger_status.h"
#include "collect/status_metrics.h"
#include "exports/export_outcome.h"
#include "formats/record_versions.h"
#include "serve/logger_download.h"
#include "serve/logger_means.h"
#include "serve/logger_records.h"
#include "serve/logger_station.h"
#include "serve/pages.h"
#include "serve/site_facts.h"

namespace serve {
namespace {

// A reply of this server's own: never kept by a cache, since the archive
// changes under it.
HttpReply Fresh(unsigned status, std::string content_type, std::string body, bool compressible) {
  HttpReply reply;
  reply.status = status;
  reply.content_type = std::move(content_type);
  reply.body = std::move(body);
  reply.compressible = compressible;
  reply.headers.emplace_back("Cache-Control", "no-store");
  return reply;
}

// A reply that is one line of text: the reasons of 4xx and 5xx.
HttpReply Line(unsigned status, const std::string& text) {
  return Fresh(status, "text/plain; charset=utf-8", text + "\n", false);
}

// Scripts and styles of this server only, none inline, but for the one
// style attribute the chart library sets as text to measure its legend's
// width, allowed by its hash: "margin: 0; padding: 0 0 0 1em; border: 0;".
// The page's script colours the legend through style objects, which the
// policy leaves alone.
constexpr const char* kPagePolicy =
    "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'; "
    "style-src 'self' 'unsafe-hashes' 'sha256-MJyOH6fkfzWPCLv2CfAAYjOtxkqoLBYZsmiMyy1D4sc='";

HttpReply Page(std::string html) {
  HttpReply reply = Fresh(200, "text/html; charset=utf-8", std::move(html), true);
  reply.headers.emplace_back("Content-Security-Policy", kPagePolicy);
  return reply;
}

HttpReply Json(std::string json) { return Fresh(200, "application/json", std::move(json), true); }

// A reply that a client may keep if it asks again with its tag, as
// If-None-Match: never given again unasked.
HttpReply Tagged(HttpReply reply, const std::string& tag) {
  for (auto& [name, value] : reply.headers)
    if (name == "Cache-Control") value = "no-cache";
  reply.headers.emplace_back("ETag", tag);
  return reply;
}

// The bytes the records API keeps of all its replies together.
constexpr std::size_t kRecordsCacheBytes = std::size_t{16} << 20;

// The places of the logger's channels in each version of its station, which
// name the lines: each version's start, depths (from/to) and sensors, every
// sensor given with its length ("1146528000:0.05/0.05,-,:5:TDR-1:0:;").
std::string VersionsKey(const std::vector<formats::StationKeys>& versions) {
  std::string key;
  for (const formats::StationKeys& version : versions) {
    key += std::to_string(version.start) + ':';
    for (const std::optional<archive::Depth>& depth : version.depths)
      key += (depth ? nlohmann::json(depth->from).dump() + '/' + nlohmann::json(depth->to).dump()
                    : std::string("-")) +
             ',';
    for (const std::string& sensor : version.sensors)
      key += ':' + std::to_string(sensor.size()) + ':' + sensor;
    key += ';';
  }
  return key;
}

// What a records reply is made of besides the archive's records: the
// query, the offsets of the logger's visits, each with the count up to
// which it holds ("3600@794880000,0"; one offset alone: "3600"), and the
// versions of its station; the logger last, since it is any text.
std::string RecordsKey(const std::string& logger, const formats::RecordTimes& times,
                       const std::vector<formats::StationKeys>& versions,
                       const RecordsQuery& query) {
  const auto bound = [](const std::optional<std::int64_t>& time) {
    return time ? std::to_string(*time) : std::string("-");
  };
  std::string offsets;
  for (std::size_t i = 0; i < times.Offsets().size(); ++i) {
    if (i > 0) offsets += '@' + std::to_string(times.Reaches()[i - 1]) + ',';
    offsets += std::to_string(times.Offsets()[i]);
  }
  const std::string size = query.mean ? "day" : std::to_string(query.points);
  return bound(query.from) + ' ' + bound(query.to) + ' ' + size + ' ' + offsets + ' ' +
         VersionsKey(versions) + '\n' + logger;
}

// The state of the logger's records: each series with how many records it
// holds and its last time. Records are only ever added, so a change of the
// records changes it.
std::string SeriesState(const std::vector<archive::SeriesInfo>& series) {
  std::string state;
  for (const archive::SeriesInfo& one : series) {
    state += std::to_string(one.id) + ':' + std::to_string(one.records) + ':' +
             (one.last_time ? std::to_string(*one.last_time) : std::string("-")) + ' ';
  }
  return state;
}

// The flags in force by their ids: a flag is never changed, only added or
// removed, and each new one takes a new id.
std::string FlagState(const std::vector<archive::OperatorFlag>& flags) {
  std::string state = "flags";
  for (const archive::OperatorFlag& flag : flags) state += ' ' + std::to_string(flag.id);
  return state;
}

// A strong entity tag of the texts: FNV-1a, 64 bits.
std::string EntityTag(std::initializer_list<std::string_view> texts) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (const std::string_view text : texts) {
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
    hash = (hash ^ 0xFF) * 0x100000001b3;
  }
  char hex[17];
  for (int i = 15; i >= 0; --i, hash >>= 4) hex[i] = "0123456789abcdef"[hash & 0xF];
  return "\"" + std::string(hex, 16) + "\"";
}

// A refused parameter: the reason for the 400 line.
struct BadParameter {
  std::string reason;
};

std::optional<std::int64_t> TimeParameter(const HttpRequest& request, const std::string& name) {
  const auto found = request.query.find(name);
  if (found == request.query.end()) return std::nullopt;
  const auto time = logger::ParseUtcTime(found->second);
  if (!time) throw BadParameter{name + ": not a UTC time such as 2026-05-01T00:00:00Z"};
  return time;
}

std::int64_t PointsParameter(const HttpRequest& request) {
  const auto found = request.query.find("points");
  if (found == request.query.end()) return kDefaultPoints;
  const std::string& text = found->second;
  std::int64_t points = 0;
  const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), points);
  if (failed != std::errc() || end != text.data() + text.size() || points < 1 ||
      points > kMostPoints)
    throw BadParameter{"points: a whole number from 1 to " + std::to_string(kMostPoints)};
  return points;
}

// "day": the daily means in place of the records.
std::optional<formats::MeanPeriod> MeanParameter(const HttpRequest& request) {
  const auto found = request.query.find("mean");
  if (found == request.query.end()) return std::nullopt;
  if (found->second != "day") throw BadParameter{"mean: day"};
  return formats::MeanPeriod::day;
}

// The span's bounds, checked against each other.
std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> SpanParameters(
    const HttpRequest& request) {
  const auto from = TimeParameter(request, "from");
  const auto to = TimeParameter(request, "to");
  if (from && to && *from > *to) throw BadParameter{"from lies after to"};
  return {from, to};
}

// The logger of "/PREFIX/L" or "/PREFIX/L/SUFFIX": nullopt when the path has
// another form or names no logger. A name with a NUL names none: no name
// of the archive holds one, and a back end's text would end at it.
std::optional<std::string> LoggerOf(std::string_view path, std::string_view prefix,
                                    std::string_view suffix = {}) {
  if (!path.starts_with(prefix) || !path.ends_with(suffix)) return std::nullopt;
  if (path.size() <= prefix.size() + suffix.size()) return std::nullopt;
  const std::string_view name =
      path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(name);
}

HttpReply UnknownLogger() { return Line(404, "no such logger in the archive"); }

}  // namespace

WebSite::WebSite(ArchivePool& archives, SiteFiles files, std::ostream& log,
                 std::uint64_t download_space)
    : archives_(archives),
      files_(std::move(files)),
      log_(log),
      records_cache_(kRecordsCacheBytes),
      downloads_(download_space),
      instance_(std::to_string(std::chrono::system_clock::now().time_since_epoch().count())) {}

HttpReply WebSite::Answer(const HttpRequest& request) const {
  const std::string& path = request.path;
  if (const auto file = files_.find(path); file != files_.end()) {
    HttpReply reply;
    reply.content_type = file->second.content_type;
    reply.body = file->second.body;
    reply.compressible = true;
    reply.headers.emplace_back("Cache-Control", "max-age=3600");
    return reply;
  }
  const auto records_of = LoggerOf(path, "/api/logger/", "/records");
  const auto page_of = LoggerOf(path, "/logger/");
  const auto export_of = LoggerOf(path, "/export/");
  if (path != "/" && path != "/api/status" && path != "/metrics" && !records_of && !page_of &&
      !export_of)
    return Line(404, "not found");

  try {
    return archives_.Use([&](archive::Archive& archive) {
      if (path == "/") return Overview(archive);
      if (path == "/api/status") return StatusList(archive);
      if (path == "/metrics") return Metrics(archive);
      if (records_of) return Records(archive, *records_of, request);
      if (page_of) return Logger(archive, *page_of);
      return Export(archive, *export_of, request);
    });
  } catch (const BadParameter& bad) {
    return Line(400, bad.reason);
  } catch (const archive::ArchiveError& error) {
    Tell(error.what());
    return Line(503, "the archive cannot be read now");
  } catch (const std::system_error& error) {
    Tell(error.what());
    return Line(503, "the download cannot be made now");
  }
}

void WebSite::Tell(const std::string& failure) const {
  const std::lock_guard lock(log_mutex_);
  log_ << "datalogger-cli serve: " << failure << std::endl;
}

HttpReply WebSite::Overview(archive::Archive& archive) const {
  return Page(OverviewPage(
      collect::StatusRows(archive, std::chrono::system_clock::now(), collect::kDefaultMaxAge),
      SiteFactsOf(archive)));
}

HttpReply WebSite::StatusList(archive::Archive& archive) const {
  nlohmann::ordered_json lines = nlohmann::ordered_json::array();
  for (const collect::StatusRow& row :
       collect::StatusRows(archive, std::chrono::system_clock::now(), collect::kDefaultMaxAge))
    lines.push_back(collect::StatusLine(row));
  // As the command line prints them: text that is not UTF-8 shows U+FFFD.
  return Json(lines.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

HttpReply WebSite::Metrics(archive::Archive& archive) const {
  return Fresh(200, "text/plain; version=0.0.4; charset=utf-8",
               collect::StatusMetrics(collect::StatusRows(archive, std::chrono::system_clock::now(),
                                                          collect::kDefaultMaxAge)),
               true);
}

HttpReply WebSite::Logger(archive::Archive& archive, const std::string& logger) const {
  const std::vector<archive::SeriesInfo> series = archive.FindSeries(logger);
  if (series.empty()) return UnknownLogger();
  const LoggerStation station = StationOfLogger(archive, logger, std::chrono::system_clock::now());
  LoggerFacts facts{logger, station.station, std::nullopt,
                    archive.FlagsInForce({.logger = logger})};
  for (const archive::SeriesInfo& one : series) {
    if (!one.last_time) continue;
    const std::int64_t last = logger::UtcOfCount(*one.last_time, station.offset);
    facts.last_record = std::max(facts.last_record.value_or(last), last);
  }
  return Page(LoggerPage(facts, SiteFactsOf(archive).terms));
}

HttpReply WebSite::Records(archive::Archive& archive, const std::string& logger,
                           const HttpRequest& request) const {
  const auto [from, to] = SpanParameters(request);
  const RecordsQuery query{from, to, PointsParameter(request), MeanParameter(request)};
  const std::vector<archive::SeriesInfo> series = archive.FindSeries(logger);
  if (series.empty()) return UnknownLogger();
  const LoggerStation station = StationOfLogger(archive, logger, std::chrono::system_clock::now());
  const formats::RecordTimes times = RecordTimesOf(archive, logger, station);
  const std::string key = RecordsKey(logger, times, station.versions, query);
  // Read before the records, so that a reply never holds less than its state says.
  const std::vector<archive::OperatorFlag> flags = archive.FlagsInForce({.logger = logger});
  const std::string state = SeriesState(series) + FlagState(flags);
  const std::string tag = EntityTag({instance_, key, state});
  if (request.if_none_match == tag) return Tagged(Fresh(304, "application/json", {}, false), tag);
  std::shared_ptr<const std::string> json = records_cache_.Find(key, state);
  if (!json && query.mean) {
    const std::optional<LoggerMeans> means =
        ReadLoggerMeans(archive, logger, station, times, query, *query.mean);
    if (!means) return UnknownLogger();
    json = std::make_shared<const std::string>(MeansJson(*means));
    records_cache_.Keep(key, state, json);
  } else if (!json) {
    json = std::make_shared<const std::string>(
        RecordsJson(ReadSeriesRecords(archive, series, station, times, query, flags)));
    records_cache_.Keep(key, state, json);
  }
  return Tagged(Json(*json), tag);
}

HttpReply WebSite::Export(archive::Archive& archive, const std::string& logger,
                          const HttpRequest& request) const {
  const auto format = request.query.find("format");
  const std::string kind = format == request.query.end() ? "csv" : format->second;
  if (kind != "csv" && kind != "netcdf") throw BadParameter{"format: csv or netcdf"};
  const auto [from, to] = SpanParameters(request);
  const bool netcdf = kind == "netcdf";
  LoggerDownload download = WriteLoggerDownload(
      archive, {logger, netcdf ? DownloadFormat::netcdf : DownloadFormat::csv, from, to},
      downloads_);
  switch (download.outcome.status) {
    case exports::ExportStatus::written: break;
    case exports::ExportStatus::unknown: return UnknownLogger();
    case exports::ExportStatus::no_records: return Line(404, "no record in the span");
    default:
      if (download.share->Refused())
        return Line(503,
                    "the downloads in progress hold all the space the server gives them; try "
                    "again when one has ended");
      Tell(exports::ExportText(download.outcome));
      return Line(503, "the download cannot be made now");
  }
  HttpReply reply =
      Fresh(200, netcdf ? "application/x-netcdf" : "text/csv; charset=utf-8", {}, false);
  reply.file = download.file;
  reply.keep = std::move(download.share);
  reply.headers.emplace_back("Content-Disposition", AttachmentDisposition(download.name));
  return reply;
}

}  // namespace serve
