#include "serve/logger_csv.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "exports/csv_export.h"
#include "exports/series_channels.h"

namespace serve {
namespace {

constexpr logger::DisplayMode kMode = logger::DisplayMode::moisture;
constexpr std::size_t kBuffered = 1 << 16;

[[noreturn]] void Fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// A file in the temporary folder with no name: nothing is left behind.
int AnonymousFile() {
  const std::string folder = std::filesystem::temp_directory_path().string();
  const int file = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (file < 0) Fail("cannot make the download's file");
  return file;
}

void WriteAll(int file, std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = write(file, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) Fail("cannot write the download's file");
    done += static_cast<std::size_t>(wrote);
  }
  text.clear();
}

}  // namespace

LoggerCsv WriteLoggerCsv(const archive::Archive& archive, std::string_view logger,
                         const archive::TimeRange& range) {
  const std::vector<archive::SeriesInfo> series = archive.FindSeries(logger);
  if (series.empty()) return {CsvOutcome::unknown_logger};
  const int file = AnonymousFile();
  try {
    std::string text;
    std::uint64_t rows = 0;
    std::string header;
    for (const archive::SeriesInfo& one : series) {
      const std::vector<exports::Channel> channels = exports::Channels(one.masks);
      const std::string own_header = exports::CsvHeaderRow(channels, kMode);
      archive.ForEachRecord(one.id, range, [&](const archive::RecordView& record) {
        // A series of other channels than those before starts its own header row.
        if (header != own_header) {
          header = own_header;
          text += header;
        }
        ++rows;
        text += exports::CsvRow(channels, record.time, record.words, kMode);
        if (text.size() >= kBuffered) WriteAll(file, text);
      });
    }
    WriteAll(file, text);
    if (rows == 0) {
      close(file);
      return {CsvOutcome::no_records};
    }
    if (lseek(file, 0, SEEK_SET) != 0) Fail("cannot read the download's file");
  } catch (...) {
    close(file);
    throw;
  }
  return {CsvOutcome::written, file};
}

}  // namespace serve
