// `serve`: the read-only web page of the archive, until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "archive/archive_location.h"
#include "cli/subcommand_steps.h"
#include "serve/archive_pool.h"
#include "serve/http_server.h"
#include "serve/site_files.h"
#include "serve/web_site.h"

namespace cli {
namespace {

// Parses the options, opens the archive, loads the page's files and answers HTTP requests until a
// signal comes. The --listen and --download-space texts go through parsers that return nullopt for
// bad input, which ends the command with the usage code before the archive is opened. The pool and
// the site are locals of ServeCommand declared ahead of the server, whose handler holds the site
// by reference, so they outlive it. The signals must be blocked before the server is built.
constexpr const char* kServeUsage =
    "serve [--archive A] [--listen HOST:PORT] [--download-space MIB]";

// Without --listen the server is bound to the loopback address, so other machines cannot reach it.
struct Listen {
  std::string host = "127.0.0.1";
  std::uint16_t port = 8080;
};

// "127.0.0.1:8080", "[::1]:8080", "localhost:8080" (the server resolves
// the name); nullopt for anything else.
std::optional<Listen> ParseListen(const std::string& text) {
  // The last colon splits host from port, so "[::1]:8080" gives "[::1]" and "8080".
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  std::string host = text.substr(0, colon);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return std::nullopt;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    // An IPv6 address without brackets is refused: in "::1:8080" the port could as well be part of
    // the address.
    return std::nullopt;
  }
  const std::string port = text.substr(colon + 1);
  unsigned number = 0;
  const auto [end, failed] = std::from_chars(port.data(), port.data() + port.size(), number);
  // from_chars stops at the first character that is no digit, so the check of `end` refuses "80x".
  // Port 0 passes.
  if (port.empty() || failed != std::errc() || end != port.data() + port.size() || number > 65535)
    return std::nullopt;
  return Listen{host, static_cast<std::uint16_t>(number)};
}

// "64": mebibytes, from 1 on; nullopt for anything else.
std::optional<std::uint64_t> ParseMebibytes(const std::string& text) {
  std::uint64_t mib = 0;
  const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), mib);
  // The upper bound keeps the shift below from overflowing: 2^40 MiB becomes 2^60 bytes, while
  // "64" gives 67108864.
  if (text.empty() || failed != std::errc() || end != text.data() + text.size() || mib == 0 ||
      mib > (std::uint64_t{1} << 40))
    return std::nullopt;
  return mib << 20;
}

// ParseListen stripped the brackets of an IPv6 host; a colon in the host tells that they must go
// back for the URL.
std::string UrlOf(const Listen& listen, std::uint16_t port) {
  const bool v6 = listen.host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + listen.host + "]" : listen.host) + ":" + std::to_string(port) +
         "/";
}

int ServeCommand(PlainSession& session, const std::vector<std::string>& args) {
  std::optional<std::string> location;
  Listen listen;
  std::uint64_t download_space = serve::kDefaultDownloadSpace;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // An option as the last word has no value and is refused here, so args[++i] below stays in
    // range. A repeated option overwrites the earlier value.
    if ((word != "--archive" && word != "--listen" && word != "--download-space") ||
        i + 1 == args.size())
      return Usage(session.err, kServeUsage);
    const std::string& value = args[++i];
    if (word == "--archive") {
      location = value;
      continue;
    }
    if (word == "--download-space") {
      const auto bytes = ParseMebibytes(value);
      if (!bytes) {
        session.err << "datalogger-cli serve: --download-space takes mebibytes such as 256, not '"
                    << value << "'\n";
        return kUsage;
      }
      download_space = *bytes;
      continue;
    }
    const auto parsed = ParseListen(value);
    if (!parsed) {
      session.err << "datalogger-cli serve: --listen takes HOST:PORT such as 127.0.0.1:8080, not '"
                  << value << "'\n";
      return kUsage;
    }
    listen = *parsed;
  }
  // The environment matters only when no --archive was given.
  if (!location) {
    const auto path = archive::DefaultArchivePathFromEnvironment();
    if (!path) {
      session.err << "datalogger-cli serve: no --archive given, and neither XDG_DATA_HOME nor "
                     "HOME names a folder for the default one\n";
      return kFailed;
    }
    location = path->string();
  }

  serve::ArchivePool archives(*location);
  serve::SiteFiles files;
  try {
    // Opened once now, so that a wrong archive is told at start.
    archives.Borrow();
    // This read_symlink overload throws, so its failure ends in the same message and exit code as
    // an archive that cannot be opened.
    files = serve::LoadSiteFiles(std::filesystem::read_symlink("/proc/self/exe"));
  } catch (const std::exception& error) {
    session.err << "datalogger-cli serve: " << error.what() << '\n';
    return kFailed;
  }
  const serve::WebSite site(archives, std::move(files), session.err, download_space);

  // The server's threads start with SIGINT and SIGTERM blocked; this thread
  // waits for them, so that the program ends through its normal end.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  // New threads inherit this mask. A signal that arrives while the server is being built stays
  // pending, and sigwait then takes it at once.
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  try {
    const serve::HttpServer server(
        listen.host, listen.port,
        [&site](const serve::HttpRequest& request) { return site.Answer(request); });
    // The port comes from the server, not from the option. std::endl flushes, so a reader on a
    // pipe gets the URL before the wait begins.
    session.out << "serving " << UrlOf(listen, server.Port()) << std::endl;
    int signal_number = 0;
    sigwait(&ending, &signal_number);
  } catch (const std::runtime_error& error) {
    session.err << "datalogger-cli serve: " << error.what() << '\n';
    return kFailed;
  }
  return 0;
}

}  // namespace

void AddServeSubcommands(SubcommandTable& table) {
  // The empty list is for plain words: serve takes options only.
  table["serve"] = {kServeUsage,
                    "a read-only web page of the archive, until SIGINT or SIGTERM",
                    ServeCommand,
                    {},
                    {{"--archive", "A", "the archive: an SQLite file or a postgresql:// URI"},
                     {"--listen", "HOST:PORT", "where to listen (default 127.0.0.1:8080)"},
                     {"--download-space", "MIB",
                      "the temporary folder's space the downloads in progress may hold "
                      "(default 256)"}}};
}

}  // namespace cli
