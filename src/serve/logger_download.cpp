#include "serve/logger_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "formats/records_export.h"
#include "logger/utc_time.h"

namespace serve {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// A folder only this process's user may enter, removed with all it holds
// when the download is open (or has failed).
class PrivateFolder {
 public:
  PrivateFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "datalogger-serve-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a folder for the download");
    path_ = pattern;
  }
  ~PrivateFolder() {
    std::error_code ignored;  // a folder left in the temporary folder harms nothing
    std::filesystem::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The `export` command the download is the file of, for its netCDF history.
std::string ExportCommand(const DownloadRequest& request) {
  std::string command = "export --logger " + request.logger + " --format " +
                        (request.format == DownloadFormat::netcdf ? "netcdf" : "csv");
  if (request.from) command += " --from " + logger::UtcText(*request.from);
  if (request.to) command += " --to " + logger::UtcText(*request.to);
  return command;
}

formats::RecordsExportRequest ExportRequestOf(const DownloadRequest& request,
                                              const std::filesystem::path& folder) {
  formats::RecordsExportRequest export_request;
  export_request.of = formats::RecordsExportRequest::Of::logger;
  export_request.name = request.logger;
  export_request.from.utc = request.from;
  export_request.to.utc = request.to;
  export_request.files.format = request.format == DownloadFormat::netcdf
                                    ? formats::FileFormat::netcdf
                                    : formats::FileFormat::csv;
  export_request.files.output = folder;
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  export_request.files.netcdf.source = "datalogger-cli " DATALOGGER_VERSION;
  export_request.files.created = now;
  export_request.files.netcdf.history =
      logger::UtcText(now) + " datalogger-cli serve: " + ExportCommand(request);
  return export_request;
}

char HexDigit(unsigned value) { return "0123456789ABCDEF"[value & 0xF]; }

}  // namespace

LoggerDownload WriteLoggerDownload(const archive::Archive& archive, const DownloadRequest& request,
                                   DownloadSpace& space) {
  const PrivateFolder folder;
  const std::shared_ptr<DownloadSpace::Share> share = space.Open();
  formats::RecordsExportRequest export_request = ExportRequestOf(request, folder.Path());
  export_request.files.room = [&share](std::uint64_t bytes) { return share->Grow(bytes); };
  exports::ExportOutcome outcome = formats::ExportRecords(archive, export_request);
  if (outcome.status != exports::ExportStatus::written) return {std::move(outcome), -1, {}, share};
  // One logger gives one file: its CSV, or netCDF (a CSV's data package
  // beside it is not downloaded).
  const std::filesystem::path path = outcome.paths.front();
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) Fail("cannot open the download " + path.string());
  struct stat status {};
  if (fstat(file, &status) == 0) share->Settle(static_cast<std::uint64_t>(status.st_blocks) * 512);
  return {std::move(outcome), file, path.filename().string(), share};
}

std::string AttachmentDisposition(std::string_view name) {
  std::string plain;
  std::string encoded;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    const bool printable = u >= 0x20 && u < 0x7F;
    plain += printable && c != '"' && c != '\\' ? c : '_';
    const bool unreserved = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') ||
                            (u >= 'a' && u <= 'z') ||
                            std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos;
    if (unreserved) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += HexDigit(u >> 4);
      encoded += HexDigit(u);
    }
  }
  std::string disposition = "attachment; filename=\"" + plain + "\"";
  if (plain != name) disposition += "; filename*=UTF-8''" + encoded;
  return disposition;
}

}  // namespace serve
