// A logger's records of a span as a download: the very file that
// `datalogger-cli export --logger L --format csv|netcdf --from T --to T`
// writes, made by the same export. It is written into a folder of the
// server's own under the temporary folder (mode 0700: no other user reads
// or swaps the file), opened, and the folder removed at once; the reply
// sends it from the open file, so a long series never sits in memory and
// nothing is left behind, whatever the client does. The file's space is
// counted in the server's DownloadSpace from its first write until the
// reply lets go of its share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive.h"
#include "exports/export_outcome.h"
#include "serve/download_space.h"

namespace serve {

enum class DownloadFormat { csv, netcdf };

struct DownloadRequest {
  std::string logger;
  DownloadFormat format = DownloadFormat::csv;
  std::optional<std::int64_t> from;  // UTC seconds, both inclusive
  std::optional<std::int64_t> to;
};

// The export's outcome, and when written its file.
struct LoggerDownload {
  exports::ExportOutcome outcome;
  int file = -1;     // open, at its start, when written; the caller closes it
  std::string name;  // the file's name as `export` gives it
  // The file's part of the space, held until the file is sent; Refused()
  // when the downloads in progress hold all the space they are given.
  std::shared_ptr<DownloadSpace::Share> share;
};

// Throws std::system_error when the private folder or the written file
// cannot be made or opened; an ArchiveError of a read passes through.
LoggerDownload WriteLoggerDownload(const archive::Archive& archive, const DownloadRequest& request,
                                   DownloadSpace& space);

// The Content-Disposition of an attachment named `name`: the name in
// printable ASCII (anything else, quotes and backslashes too, as "_"), and
// where that is not the name, the name itself in UTF-8 as RFC 6266 gives.
std::string AttachmentDisposition(std::string_view name);

}  // namespace serve
