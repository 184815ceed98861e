// The site: each path and its parameters checked, then answered from the
// archive (borrowed read-only for the one request): its records, its sync
// log and its stations.
//
//   GET /                          the overview
//   GET /logger/L                  the logger's page
//   GET /api/status                the status lines as one JSON array
//   GET /metrics                   the same state in the Prometheus text format
//   GET /api/logger/L/records      from, to (UTC), points: the chart's records
//   GET /export/L                  format (csv, netcdf), from, to: a download
//   GET /assets/...                the pages' script, style and chart library
//
// Anything else is 404; a bad parameter 400 and an archive that fails 503,
// each with one line that names no file, database or program detail.
#pragma once

#include <iosfwd>
#include <mutex>
#include <string>

#include "serve/archive_pool.h"
#include "serve/download_space.h"
#include "serve/http_server.h"
#include "serve/reply_cache.h"
#include "serve/site_files.h"

namespace serve {

class WebSite {
 public:
  // `log` takes the archive's failures in full, for the operator; the
  // downloads in progress hold at most `download_space` bytes of the
  // temporary folder.
  WebSite(ArchivePool& archives, SiteFiles files, std::ostream& log,
          std::uint64_t download_space = kDefaultDownloadSpace);

  HttpReply Answer(const HttpRequest& request) const;

 private:
  HttpReply Overview(archive::Archive& archive) const;
  HttpReply StatusList(archive::Archive& archive) const;
  HttpReply Metrics(archive::Archive& archive) const;
  HttpReply Logger(archive::Archive& archive, const std::string& logger) const;
  HttpReply Records(archive::Archive& archive, const std::string& logger,
                    const HttpRequest& request) const;
  HttpReply Export(archive::Archive& archive, const std::string& logger,
                   const HttpRequest& request) const;

  void Tell(const std::string& failure) const;

  ArchivePool& archives_;
  SiteFiles files_;
  std::ostream& log_;
  mutable std::mutex log_mutex_;  // the threads of the server share the log
  // The records API's replies, given again while the logger's series are
  // unchanged: the charts of a page ask for the same spans again and again.
  mutable ReplyCache records_cache_;
  mutable DownloadSpace downloads_;
  std::string instance_;  // of this server's start: tags of another run never match
};

}  // namespace serve
