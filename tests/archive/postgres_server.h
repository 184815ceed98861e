// The PostgreSQL server the archive tests run against, and what the tests
// do on it as another program would: databases of their own, plain
// statements, a look at everything a database holds.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends.h"

namespace archive_test {

// The variable that names the server: a URI of a database where its role may
// create databases and roles (scripts/test.sh starts a server and sets it).
inline constexpr const char* kServerVariable = "DATALOGGER_TEST_POSTGRESQL";

std::optional<std::string> TestServer();

// A name no other test uses at the same time, for a database or a role.
std::string UniqueName(std::string_view prefix);

// The URI naming `database` on the server of `uri`, with its other settings.
std::string WithDatabase(const std::string& uri, const std::string& database);

// A connection beside the archive's own; a failure throws std::runtime_error.
std::shared_ptr<PGconn> Connect(const std::string& uri);
void Exec(PGconn* db, const std::string& sql);
std::string QuotedName(PGconn* db, const std::string& name);

// Every schema, table and row of a database beyond the system's own.
std::string Contents(const std::string& uri);

// Databases of their own, each dropped at the end (with whoever is still
// connected to it).
class Databases final : public Places {
 public:
  explicit Databases(std::string server) : server_(std::move(server)) {}
  ~Databases() override;
  std::string New() override;

 private:
  std::string server_;
  std::vector<std::string> names_;
};

}  // namespace archive_test
