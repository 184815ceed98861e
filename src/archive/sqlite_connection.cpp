#include "archive/sqlite_connection.h"

#include <sys/resource.h>

#include <cerrno>
#include <system_error>

namespace archive::sqlite {

namespace {

using Cause = ArchiveError::Cause;

std::string SystemText(int system_errno) { return std::generic_category().message(system_errno); }

bool NotWritable(int system_errno) {
  return system_errno == EROFS || system_errno == EACCES || system_errno == EPERM;
}

// A write refused by a file-size limit (`ulimit -f`): SQLite keeps the
// EFBIG of its failed write only until the next system call, so a write
// error while a limit is in force is taken for it.
bool OverFileSizeLimit(int result_code, int system_errno) {
  if (result_code != SQLITE_IOERR_WRITE && result_code != SQLITE_FULL) return false;
  if (system_errno == EFBIG) return true;
  rlimit limit{};
  return system_errno == 0 && getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
         limit.rlim_cur != RLIM_INFINITY;
}

}  // namespace

ArchiveError ErrorOf(const std::string& location, int result_code, int system_errno,
                     std::string_view sqlite_text, std::chrono::milliseconds busy_timeout) {
  const auto error = [&](Cause cause, std::string_view what) {
    return ArchiveError(cause, Message(location, what));
  };
  const std::string detail(sqlite_text);
  if (OverFileSizeLimit(result_code, system_errno))
    return error(Cause::kFull, "the archive would exceed the file size limit");
  switch (result_code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return error(Cause::kBusy, BusyText(busy_timeout));
    case SQLITE_NOTADB:
      return error(Cause::kNotAnArchive, "not an archive: the file is not an SQLite database");
    case SQLITE_CORRUPT: return error(Cause::kDamaged, "the archive is damaged (" + detail + ")");
    case SQLITE_FULL:
      return error(Cause::kFull, "disk full: the archive cannot grow (" + detail + ")");
    case SQLITE_READONLY:
      return error(Cause::kReadOnly, "read-only: the archive cannot be written (" + detail + ")");
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_PERM:
      if (system_errno == ENOSPC)
        return error(Cause::kFull, "disk full: " + SystemText(system_errno));
      if (NotWritable(system_errno)) {
        return error(Cause::kReadOnly, "read-only: the archive or its folder cannot be written (" +
                                           SystemText(system_errno) + ")");
      }
      return error(Cause::kCannotOpen,
                   "cannot be opened: " + (system_errno != 0 ? SystemText(system_errno) : detail));
    default: return error(Cause::kFailed, detail);
  }
}

Connection::Connection(const std::string& name, std::string location, int flags,
                       std::chrono::milliseconds busy_timeout)
    : location_(std::move(location)), busy_timeout_(busy_timeout) {
  // No mutex of SQLite's own around each call: an Archive is used from one
  // thread at a time, and a long read takes it for every column of every row.
  const int result = sqlite3_open_v2(name.c_str(), &db_,
                                     flags | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (result != SQLITE_OK) {
    const int system_errno = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
    const std::string text = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(result);
    sqlite3_close(db_);
    throw ErrorOf(location_, result, system_errno, text, busy_timeout_);
  }
  sqlite3_busy_timeout(db_, static_cast<int>(busy_timeout.count()));
}

Connection::~Connection() { sqlite3_close(db_); }

void Connection::Exec(const char* sql) {
  const int result = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (result != SQLITE_OK) Fail(result);
}

void Connection::Fail(int result_code) const {
  throw ErrorOf(location_, result_code, sqlite3_system_errno(db_), sqlite3_errmsg(db_),
                busy_timeout_);
}

Statement::Statement(const Connection& connection, const char* sql) : connection_(connection) {
  const int result =
      sqlite3_prepare_v3(connection.Handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  if (result != SQLITE_OK) connection.Fail(result);
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::Bind(int index, std::int64_t value) {
  const int result = sqlite3_bind_int64(stmt_, index, value);
  if (result != SQLITE_OK) connection_.Fail(result);
  return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
  const int result =
      sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (result != SQLITE_OK) connection_.Fail(result);
  return *this;
}

Statement& Statement::Bind(int index, std::span<const std::uint8_t> blob) {
  // A zero-length blob is still a blob, never NULL.
  static constexpr std::uint8_t kNothing = 0;
  const void* data = blob.empty() ? &kNothing : blob.data();
  const int result = sqlite3_bind_blob64(stmt_, index, data, blob.size(), SQLITE_TRANSIENT);
  if (result != SQLITE_OK) connection_.Fail(result);
  return *this;
}

Statement& Statement::Bind(int index, double value) {
  const int result = sqlite3_bind_double(stmt_, index, value);
  if (result != SQLITE_OK) connection_.Fail(result);
  return *this;
}

Statement& Statement::BindNull(int index) {
  const int result = sqlite3_bind_null(stmt_, index);
  if (result != SQLITE_OK) connection_.Fail(result);
  return *this;
}

bool Statement::Step() {
  const int result = sqlite3_step(stmt_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  sqlite3_reset(stmt_);
  connection_.Fail(result);
}

void Statement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::string Statement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return text != nullptr
             ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
}

std::span<const std::uint8_t> Statement::Blob(int column) const {
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
  return {data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

WriteTransaction::WriteTransaction(Connection& connection) : connection_(connection) {
  connection_.Exec("BEGIN IMMEDIATE");
}

WriteTransaction::~WriteTransaction() {
  // SQLite may already have rolled back on its own (a full disk does).
  if (open_ && sqlite3_get_autocommit(connection_.Handle()) == 0) {
    sqlite3_exec(connection_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

void WriteTransaction::Commit() {
  connection_.Exec("COMMIT");
  open_ = false;
}

}  // namespace archive::sqlite
