// A thin owner of an SQLite connection and its statements, turning every
// failed call into an ArchiveError that names the archive and the cause.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "archive/archive.h"
#include "archive/archive_messages.h"

namespace archive::sqlite {

// The cause and the words for a result code of SQLite, with the system's
// error number where the failure came from the operating system.
ArchiveError ErrorOf(const std::string& location, int result_code, int system_errno,
                     std::string_view sqlite_text, std::chrono::milliseconds busy_timeout);

class Connection {
 public:
  // `name` (a file or a file: URI) and `flags` as sqlite3_open_v2 takes them.
  Connection(const std::string& name, std::string location, int flags,
             std::chrono::milliseconds busy_timeout);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* Handle() const { return db_; }
  const std::string& Location() const { return location_; }
  void Exec(const char* sql);
  bool ReadOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }
  [[noreturn]] void Fail(int result_code) const;

 private:
  sqlite3* db_ = nullptr;
  std::string location_;
  std::chrono::milliseconds busy_timeout_;
};

class Statement {
 public:
  Statement(const Connection& connection, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters count from 1.
  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, std::string_view text);
  Statement& Bind(int index, std::span<const std::uint8_t> blob);
  Statement& Bind(int index, double value);
  Statement& BindNull(int index);
  // The value, or NULL when there is none.
  template <class T>
  Statement& BindOptional(int index, const std::optional<T>& value) {
    if (!value) return BindNull(index);
    if constexpr (std::is_integral_v<T>) {
      return Bind(index, static_cast<std::int64_t>(*value));
    } else {
      return Bind(index, *value);
    }
  }
  // True while a row is there; false when the statement is done.
  bool Step();
  // Ready to run again, parameters cleared.
  void Reset();

  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  double Double(int column) const { return sqlite3_column_double(stmt_, column); }
  bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  std::optional<std::int64_t> OptionalInt(int column) const {
    return IsNull(column) ? std::nullopt : std::optional(Int(column));
  }
  std::optional<double> OptionalDouble(int column) const {
    return IsNull(column) ? std::nullopt : std::optional(Double(column));
  }
  std::string Text(int column) const;
  std::span<const std::uint8_t> Blob(int column) const;

 private:
  const Connection& connection_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Makes a kept statement ready for its next use when the scope ends, also
// when it ends by an exception, so no statement keeps a read open.
class ResetAtExit {
 public:
  explicit ResetAtExit(Statement& statement) : statement_(statement) {}
  ~ResetAtExit() { statement_.Reset(); }
  ResetAtExit(const ResetAtExit&) = delete;
  ResetAtExit& operator=(const ResetAtExit&) = delete;

 private:
  Statement& statement_;
};

// BEGIN IMMEDIATE: the write lock is taken at once (waiting up to the busy
// time-out), so a transaction never fails half-way for want of it. Rolled
// back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(Connection& connection);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  void Commit();

 private:
  Connection& connection_;
  bool open_ = true;
};

}  // namespace archive::sqlite
