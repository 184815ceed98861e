// A thin owner of a libpq connection: statements with parameters, their
// results, transactions, and every failure turned into an ArchiveError that
// names the archive (its password hidden) and the cause.
#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"

namespace archive::postgres {

// A parameter of a statement, sent as text; none is NULL. The statement
// gives its type ($1::bigint) where the server cannot tell it.
struct Param {
  Param(std::int64_t value) : text(std::to_string(value)) {}
  Param(std::string_view value) : text(std::string(value)) {}
  Param(const std::string& value) : text(value) {}
  Param(const char* value) : text(std::string(value)) {}
  Param(std::nullopt_t) {}
  std::optional<std::string> text;
};

// A value or NULL; a number as the text that reads back as the same number.
Param OptionalParam(const std::optional<std::int64_t>& value);
Param OptionalParam(const std::optional<double>& value);
Param OptionalParam(const std::optional<bool>& value);
Param OptionalParam(const std::optional<std::string>& value);

// Hex text of bytes as a bytea parameter ("\x0a0b").
std::string ByteaText(std::span<const std::uint8_t> bytes);

// How the server sends a result's values: as text, or in its binary form,
// which a long read takes with no text to parse and about half the bytes.
enum class ResultForm { kText, kBinary };

// A big-endian two's complement integer of 2, 4 or 8 bytes (smallint to
// bigint), as the binary form sends it.
std::int64_t BinaryInt(std::string_view bytes);

// The fields of one row of a binary COPY, each in its binary form; NULL: none.
using CopyRow = std::span<const std::optional<std::string_view>>;

class Result {
 public:
  explicit Result(PGresult* result) : result_(result, PQclear) {}

  int Rows() const { return PQntuples(result_.get()); }
  bool IsNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) == 1; }
  std::string_view Text(int row, int column) const;
  std::int64_t Int(int row, int column) const;
  double Double(int row, int column) const;
  std::optional<std::int64_t> OptionalInt(int row, int column) const {
    return IsNull(row, column) ? std::nullopt : std::optional(Int(row, column));
  }
  std::optional<double> OptionalDouble(int row, int column) const {
    return IsNull(row, column) ? std::nullopt : std::optional(Double(row, column));
  }
  // A bytea column, in the hex form or binary; false when it is not one.
  bool Bytes(int row, int column, std::vector<std::uint8_t>& bytes) const;
  // Rows inserted, updated or deleted.
  std::uint64_t Changed() const;
  const PGresult* Handle() const { return result_.get(); }

 private:
  bool Binary(int column) const { return PQfformat(result_.get(), column) == 1; }
  std::unique_ptr<PGresult, void (*)(PGresult*)> result_;
};

class Connection {
 public:
  // Connects to `uri`; the password comes from the URI, PGPASSFILE or
  // ~/.pgpass, or PGPASSWORD, as libpq reads them. The connection is given
  // up after 10 s (the URI's connect_timeout instead, if it sets one) over
  // every address of the host together. Locks are waited for up to the
  // busy time-out; a reader's transactions are read-only.
  Connection(std::string_view uri, std::string location, const OpenOptions& options);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const std::string& Location() const { return location_; }
  Result Exec(const char* sql, std::initializer_list<Param> params = {},
              ResultForm form = ResultForm::kText) const;
  // Runs `COPY (query) TO STDOUT (FORMAT binary)` and hands over its rows
  // one call each as they arrive: one statement, streamed, never held
  // whole. The query takes no parameters (COPY has none): its values are
  // numbers written into it. When `row` throws, the statement is cancelled
  // and the connection is ready for the next one.
  void CopyOut(const std::string& query, const std::function<void(CopyRow)>& row) const;
  // Several statements without parameters (the schema).
  void Script(const char* sql) const;
  // Rolls back the transaction, if one is open; a failure is left to the
  // next statement.
  void RollBack() const;

 private:
  // The cause and the words of a failed connection attempt.
  ArchiveError ConnectError(const char* const* keys, const char* const* values) const;
  [[noreturn]] void Fail(const PGresult* result) const;
  // A text of libpq or the server without the URI's password.
  std::string Hidden(std::string_view text) const;

  std::unique_ptr<PGconn, void (*)(PGconn*)> conn_;
  std::string uri_;  // libpq quotes a URI it cannot read whole
  std::string location_;
  std::vector<std::string> passwords_;
  std::chrono::milliseconds busy_timeout_;
  Access access_;
};

// BEGIN ... COMMIT; rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(const Connection& connection);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

 private:
  const Connection& connection_;
  bool open_ = true;
};

}  // namespace archive::postgres
