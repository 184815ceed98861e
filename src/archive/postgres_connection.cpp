#include "archive/postgres_connection.h"

#include <poll.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "archive/archive_location.h"
#include "archive/archive_messages.h"
#include "archive/password_mask.h"

namespace archive::postgres {

namespace {

using Cause = ArchiveError::Cause;

constexpr std::string_view kHidden = "***";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A URI's %XX escapes decoded; a broken escape is kept as it is.
std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
        HexDigit(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  if (what.empty()) return;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

// libpq's texts run over lines ("...failed: Connection refused\n\tIs the
// server running..."): one line for a message.
std::string OneLine(std::string_view text) {
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') {
      line += text[i];
      continue;
    }
    while (i + 1 < text.size() && text[i + 1] == '\t') ++i;
    line += ' ';
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// A connection is given up after this long, unless the URI sets its own
// connect_timeout: over every address of the host together, not each.
constexpr int kConnectTimeoutS = 10;

// The keywords of every connection, read in order: the URI may set its own
// connect_timeout, and the text the archive exchanges is always UTF-8.
struct ConnectParams {
  explicit ConnectParams(std::string_view uri) : dbname(uri) {}
  std::string dbname;
  const std::string timeout = std::to_string(kConnectTimeoutS);
  const char* const keys[5] = {"connect_timeout", "dbname", "client_encoding",
                               "fallback_application_name", nullptr};
  const char* const values[5] = {timeout.c_str(), dbname.c_str(), "UTF8", "datalogger", nullptr};
};

// The names of libpq's connection options ("port", "sslmode").
std::vector<std::string> OptionNames() {
  std::vector<std::string> names;
  PQconninfoOption* options = PQconndefaults();
  for (const PQconninfoOption* o = options; o != nullptr && o->keyword != nullptr; ++o)
    names.emplace_back(o->keyword);
  PQconninfoFree(options);
  return names;
}

// Why the ports the URI gives are none (libpq reads them only once it
// connects, and then its words could be taken for a server's silence).
std::optional<std::string> PortFault(const PQconninfoOption* options) {
  for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    if (std::string_view(o->keyword) != "port" || o->val == nullptr) continue;
    const std::string_view ports = o->val;
    for (std::size_t at = 0; at <= ports.size();) {
      const std::size_t end = std::min(ports.find(',', at), ports.size());
      const std::string_view port = ports.substr(at, end - at);
      if (port.find_first_not_of("0123456789") != std::string_view::npos)
        return "invalid port number \"" + std::string(port) + "\"";
      at = end + 1;
    }
  }
  return std::nullopt;
}

// The URI's own connect_timeout in seconds, else the default; nullopt when
// libpq cannot read the URI at all (its words in `why`).
std::optional<int> ConnectTimeoutOf(const std::string& uri, std::string& why) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), &error);
  if (options == nullptr) {
    why = error != nullptr ? error : "out of memory";
    PQfreemem(error);
    return std::nullopt;
  }
  if (const auto fault = PortFault(options)) {
    why = *fault;
    PQconninfoFree(options);
    return std::nullopt;
  }
  int seconds = kConnectTimeoutS;
  for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    if (std::string_view(o->keyword) != "connect_timeout" || o->val == nullptr) continue;
    int given = 0;
    const std::string_view text = o->val;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), given);
    // libpq itself takes 0 as no limit and less than 2 as 2.
    if (failed == std::errc() && end == text.data() + text.size())
      seconds = given <= 0 ? 0 : std::max(given, 2);
  }
  PQconninfoFree(options);
  return seconds;
}

// Connects, waiting at most `timeout_s` (0: no limit) for all of it, the
// server's errors with their SQLSTATE (ErrorState reads it).
PGconn* ConnectWithin(const ConnectParams& params, int timeout_s, bool& timed_out) {
  PGconn* conn = PQconnectStartParams(params.keys, params.values, 1);
  if (conn == nullptr || PQstatus(conn) == CONNECTION_BAD) return conn;
  PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  PostgresPollingStatusType status = PGRES_POLLING_WRITING;
  while (status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (timeout_s > 0 && left.count() <= 0) {
      timed_out = true;
      return conn;
    }
    pollfd p{PQsocket(conn), static_cast<short>(status == PGRES_POLLING_READING ? POLLIN : POLLOUT),
             0};
    const int ready = poll(&p, 1, timeout_s > 0 ? static_cast<int>(left.count()) : -1);
    if (ready < 0 && errno != EINTR) break;
    if (ready == 0) continue;  // the deadline check above ends it
    status = PQconnectPoll(conn);
  }
  return conn;
}

// The SQLSTATE of the server's error in a verbose libpq text
// ("FATAL:  3D000: database ... does not exist"), "" when the server sent
// none (the failure was libpq's or the network's).
std::string ErrorState(std::string_view text) {
  for (const std::string_view severity : {"FATAL:  ", "ERROR:  "}) {
    const std::size_t at = text.find(severity);
    if (at == std::string_view::npos) continue;
    const std::string_view code = text.substr(at + severity.size(), 7);
    if (code.size() == 7 && code.substr(5) == ": ") return std::string(code.substr(0, 5));
  }
  return "";
}

// The verbose text as the plain one: no SQLSTATE after the severity, no
// LOCATION line of the server's source.
std::string PlainText(std::string text) {
  const std::string state = ErrorState(text);
  if (!state.empty()) ReplaceAll(text, state + ": ", "");
  for (std::size_t at = text.find("\nLOCATION:"); at != std::string::npos;
       at = text.find("\nLOCATION:")) {
    text.erase(at, text.find('\n', at + 1) == std::string::npos ? std::string::npos
                                                                : text.find('\n', at + 1) - at);
  }
  return text;
}

}  // namespace

std::string ByteaText(std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "\\x";
  for (const std::uint8_t byte : bytes) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0F];
  }
  return text;
}

std::string_view Result::Text(int row, int column) const {
  return {PQgetvalue(result_.get(), row, column),
          static_cast<std::size_t>(PQgetlength(result_.get(), row, column))};
}

std::int64_t BinaryInt(std::string_view bytes) {
  if (bytes.size() == 8) {  // a bigint, the most common
    std::uint64_t bits = 0;
    std::memcpy(&bits, bytes.data(), 8);
    if constexpr (std::endian::native == std::endian::little) bits = __builtin_bswap64(bits);
    return static_cast<std::int64_t>(bits);
  }
  std::uint64_t bits =
      (!bytes.empty() && (static_cast<unsigned char>(bytes[0]) & 0x80)) ? ~0ULL : 0;
  for (const char byte : bytes) bits = bits << 8 | static_cast<unsigned char>(byte);
  return static_cast<std::int64_t>(bits);
}

std::int64_t Result::Int(int row, int column) const {
  const std::string_view text = Text(row, column);
  if (Binary(column)) return BinaryInt(text);
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

double Result::Double(int row, int column) const {
  const std::string_view text = Text(row, column);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

Param OptionalParam(const std::optional<std::int64_t>& value) {
  return value ? Param(*value) : Param(std::nullopt);
}

Param OptionalParam(const std::optional<double>& value) {
  if (!value) return std::nullopt;
  // The shortest text that reads back as the same double.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, *value).ptr;
  return std::string_view(text, static_cast<std::size_t>(end - text));
}

Param OptionalParam(const std::optional<bool>& value) {
  if (!value) return std::nullopt;
  return *value ? "true" : "false";
}

Param OptionalParam(const std::optional<std::string>& value) {
  return value ? Param(*value) : Param(std::nullopt);
}

bool Result::Bytes(int row, int column, std::vector<std::uint8_t>& bytes) const {
  const std::string_view text = Text(row, column);
  if (Binary(column)) {
    bytes.assign(text.begin(), text.end());
    return true;
  }
  if (!text.starts_with("\\x") || text.size() % 2 != 0) return false;
  bytes.resize((text.size() - 2) / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = HexDigit(text[2 + 2 * i]);
    const int low = HexDigit(text[3 + 2 * i]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

std::uint64_t Result::Changed() const {
  return std::strtoull(PQcmdTuples(result_.get()), nullptr, 10);
}

Connection::Connection(std::string_view uri, std::string location, const OpenOptions& options)
    : conn_(nullptr, PQfinish),
      uri_(uri),
      location_(std::move(location)),
      busy_timeout_(options.busy_timeout),
      access_(options.access) {
  for (const std::string& password : PasswordsIn(uri)) {
    passwords_.push_back(password);
    passwords_.push_back(PercentDecoded(password));
  }
  std::string unreadable;
  const std::optional<int> timeout_s = ConnectTimeoutOf(uri_, unreadable);
  if (!timeout_s) {
    throw ArchiveError(Cause::kCannotOpen,
                       Message(location_, "cannot be opened: not a valid connection URI (" +
                                              Hidden(OneLine(unreadable)) + ")"));
  }
  const ConnectParams params(uri);
  bool timed_out = false;
  conn_.reset(ConnectWithin(params, *timeout_s, timed_out));
  if (!conn_)
    throw ArchiveError(Cause::kFailed, Message(location_, "cannot be opened: out of memory"));
  if (timed_out) {
    throw ArchiveError(Cause::kCannotOpen,
                       Message(location_, "cannot be opened: no database server answers within " +
                                              std::to_string(*timeout_s) + " s"));
  }
  PQsetErrorVerbosity(conn_.get(), PQERRORS_DEFAULT);
  // The server's notices ("schema ... already exists, skipping") are not the
  // operator's business.
  PQsetNoticeProcessor(
      conn_.get(), [](void*, const char*) {}, nullptr);
  if (PQstatus(conn_.get()) != CONNECTION_OK) throw ConnectError(params.keys, params.values);
  Exec(
      "SELECT set_config('lock_timeout', $1, false), set_config('default_transaction_read_only', "
      "$2, false),"
      " set_config('bytea_output', 'hex', false)",
      {std::to_string(busy_timeout_.count()) + "ms",
       options.access == Access::kRead ? "on" : "off"});
}

Result Connection::Exec(const char* sql, std::initializer_list<Param> params,
                        ResultForm form) const {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const Param& param : params) values.push_back(param.text ? param.text->c_str() : nullptr);
  Result result(PQexecParams(conn_.get(), sql, static_cast<int>(values.size()), nullptr,
                             values.data(), nullptr, nullptr, form == ResultForm::kBinary ? 1 : 0));
  const ExecStatusType status = PQresultStatus(result.Handle());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result.Handle());
  return result;
}

namespace {

// The binary COPY's rows out of the bytes the server sends: a header, then
// per row its field count and each field's length and bytes, then -1.
class CopyRows {
 public:
  // Hands over every row that `bytes` completes; false when the data are
  // not those of a binary COPY.
  bool Take(std::string_view bytes, const std::function<void(CopyRow)>& row) {
    if (!pending_.empty()) {
      pending_.append(bytes);
      bytes = pending_;
    }
    std::size_t used = 0;
    const bool good = Rows(bytes, used, row);
    // What is left begins a row that the next data complete.
    if (pending_.empty())
      pending_.assign(bytes.substr(used));
    else
      pending_.erase(0, used);
    return good;
  }
  bool Ended() const { return ended_ && pending_.empty(); }

 private:
  static constexpr std::string_view kSignature{"PGCOPY\n\377\r\n\0", 11};

  bool Rows(std::string_view bytes, std::size_t& used, const std::function<void(CopyRow)>& row) {
    const auto integer = [&bytes](std::size_t at, std::size_t size) {
      return BinaryInt(bytes.substr(at, size));
    };
    if (!header_) {
      if (bytes.size() < kSignature.size() + 8) return true;
      if (bytes.substr(0, kSignature.size()) != kSignature) return false;
      const std::int64_t extension = integer(kSignature.size() + 4, 4);
      if (extension < 0) return false;
      const std::size_t size = kSignature.size() + 8 + static_cast<std::size_t>(extension);
      if (bytes.size() < size) return true;
      used = size;
      header_ = true;
    }
    while (!ended_ && bytes.size() - used >= 2) {
      const std::int64_t count = integer(used, 2);
      if (count == -1) {
        ended_ = true;
        used += 2;
        break;
      }
      if (count < 0) return false;
      fields_.clear();
      std::size_t at = used + 2;
      for (std::int64_t f = 0; f < count; ++f) {
        if (bytes.size() - at < 4) return true;
        const std::int64_t length = integer(at, 4);
        at += 4;
        if (length < 0) {
          fields_.emplace_back();
          continue;
        }
        if (bytes.size() - at < static_cast<std::size_t>(length)) return true;
        fields_.emplace_back(bytes.substr(at, static_cast<std::size_t>(length)));
        at += static_cast<std::size_t>(length);
      }
      used = at;
      row(fields_);
    }
    return ended_ ? used == bytes.size() : true;
  }

  bool header_ = false;
  bool ended_ = false;
  std::string pending_;
  std::vector<std::optional<std::string_view>> fields_;
};

// Cancels a COPY left before its end (a row's visit threw) and takes in
// what the server still sends, so the connection is idle again.
class CopyUnderWay {
 public:
  explicit CopyUnderWay(PGconn* conn) : conn_(conn) {}
  ~CopyUnderWay() {
    if (!open_) return;
    if (PGcancel* cancel = PQgetCancel(conn_)) {
      char error[256];
      PQcancel(cancel, error, sizeof error);
      PQfreeCancel(cancel);
    }
    char* data = nullptr;
    while (PQgetCopyData(conn_, &data, 0) > 0) PQfreemem(data);
    while (PGresult* result = PQgetResult(conn_)) PQclear(result);
  }
  CopyUnderWay(const CopyUnderWay&) = delete;
  CopyUnderWay& operator=(const CopyUnderWay&) = delete;
  void Ended() { open_ = false; }

 private:
  PGconn* conn_;
  bool open_ = true;
};

}  // namespace

void Connection::CopyOut(const std::string& query, const std::function<void(CopyRow)>& row) const {
  PGconn* conn = conn_.get();
  const std::string sql = "COPY (" + query + ") TO STDOUT (FORMAT binary)";
  if (PQsendQuery(conn, sql.c_str()) != 1) Fail(nullptr);
  CopyUnderWay copy(conn);
  const Result started(PQgetResult(conn));
  if (PQresultStatus(started.Handle()) != PGRES_COPY_OUT) {
    copy.Ended();
    while (PGresult* rest = PQgetResult(conn)) PQclear(rest);
    Fail(started.Handle());
  }
  CopyRows rows;
  for (;;) {
    char* data = nullptr;
    const int size = PQgetCopyData(conn, &data, 0);
    if (size < 0) break;
    const std::unique_ptr<char, void (*)(void*)> owned(data, PQfreemem);
    if (!rows.Take({data, static_cast<std::size_t>(size)}, row))
      throw ArchiveError(Cause::kFailed,
                         Message(location_, "the database server sent rows it cannot read"));
  }
  copy.Ended();
  // The COPY's own result, then none.
  const Result ended(PQgetResult(conn));
  while (PGresult* rest = PQgetResult(conn)) PQclear(rest);
  if (PQresultStatus(ended.Handle()) != PGRES_COMMAND_OK) Fail(ended.Handle());
  if (!rows.Ended())
    throw ArchiveError(Cause::kFailed,
                       Message(location_, "the database server ended its rows half-way"));
}

void Connection::Script(const char* sql) const {
  const Result result(PQexec(conn_.get(), sql));
  if (PQresultStatus(result.Handle()) != PGRES_COMMAND_OK) Fail(result.Handle());
}

void Connection::RollBack() const {
  if (PQtransactionStatus(conn_.get()) == PQTRANS_IDLE) return;
  PQclear(PQexec(conn_.get(), "ROLLBACK"));
}

ArchiveError Connection::ConnectError(const char* const* keys, const char* const* values) const {
  const std::string verbose = PQerrorMessage(conn_.get());
  const std::string cause = Hidden(OneLine(PlainText(verbose)));
  const auto refused = [&](const std::string& what) {
    return ArchiveError(Cause::kCannotOpen, Message(location_, what));
  };
  // The server said why: its SQLSTATE names the cause.
  const std::string state = ErrorState(verbose);
  if (state == "3D000")  // invalid_catalog_name
    return refused("cannot be opened: the database does not exist (" + cause + ")");
  if (state == "42501")  // insufficient_privilege: CONNECT revoked
    return refused("login refused: this role may not connect to the database (" + cause + ")");
  if (state.starts_with("28")) return refused("login refused (" + cause + ")");
  if (state == "53300" || state.starts_with("57"))
    return refused("cannot be opened: the database server takes no connections now (" + cause +
                   ")");
  if (PQconnectionNeedsPassword(conn_.get()) == 1) {
    return refused(
        "login refused: the server asks for a password and none is given (in the URI, PGPASSFILE "
        "or "
        "~/.pgpass) (" +
        cause + ")");
  }
  // Asked again without logging in: is there a server at all? One that
  // answers refused the role, its password or the database.
  switch (PQpingParams(keys, values, 1)) {
    case PQPING_NO_ATTEMPT:
      return refused("cannot be opened: not a valid connection URI (" + cause + ")");
    case PQPING_NO_RESPONSE:
      return refused("cannot be opened: no database server answers (" + cause + ")");
    case PQPING_REJECT:
      return refused("cannot be opened: the database server takes no connections now (" + cause +
                     ")");
    case PQPING_OK: break;
  }
  return refused("login refused (" + cause + ")");
}

void Connection::Fail(const PGresult* result) const {
  const char* primary =
      result != nullptr ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  const char* code = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  const std::string text =
      Hidden(OneLine(primary != nullptr ? primary : PQerrorMessage(conn_.get())));
  const std::string state = code != nullptr ? code : "";
  const auto [cause, what] = [&]() -> std::pair<Cause, std::string> {
    if (PQstatus(conn_.get()) == CONNECTION_BAD || state.starts_with("08")) {
      return {Cause::kCannotOpen, "the connection to the database server is lost (" + text + ")"};
    }
    if (state == "55P03") return {Cause::kBusy, BusyText(busy_timeout_)};  // lock_not_available
    if (state == "25006")
      return {Cause::kReadOnly, "read-only: the archive cannot be written (" + text + ")"};
    if (state == "42501" && access_ == Access::kRead)
      return {Cause::kCannotOpen, "this role may not read the archive (" + text + ")"};
    if (state == "42501") return {Cause::kReadOnly, "read-only for this role (" + text + ")"};
    if (state == "53100")
      return {Cause::kFull, "disk full: the database server cannot store more (" + text + ")"};
    // Data exceptions and integrity violations: a value the archive refuses.
    if (state.starts_with("22") || state.starts_with("23")) return {Cause::kInvalid, text};
    return {Cause::kFailed, text};
  }();
  throw ArchiveError(cause, Message(location_, what));
}

std::string Connection::Hidden(std::string_view text) const {
  // The URI is marked before the passwords go, so that a password that is
  // also a word of the URI ("postgres") leaves the location whole.
  static constexpr std::string_view kUri = "\x01";
  std::string shown(text);
  ReplaceAll(shown, uri_, kUri);
  for (const std::string& password : passwords_) ReplaceAll(shown, password, kHidden);
  if (MayHoldPassword(uri_)) shown = QuotedOutsideHidden(shown, location_, OptionNames());
  ReplaceAll(shown, kUri, location_);
  return shown;
}

Transaction::Transaction(const Connection& connection) : connection_(connection) {
  connection_.Exec("BEGIN");
}

Transaction::~Transaction() {
  if (open_) connection_.RollBack();
}

void Transaction::Commit() {
  connection_.Exec("COMMIT");
  open_ = false;
}

}  // namespace archive::postgres
