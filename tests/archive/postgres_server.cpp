#include "postgres_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <stdexcept>

namespace archive_test {

namespace {

using Query = std::unique_ptr<PGresult, void (*)(PGresult*)>;

Query Run(PGconn* db, const std::string& sql) {
  Query result(PQexec(db, sql.c_str()), PQclear);
  const ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    throw std::runtime_error(sql + ": " + PQerrorMessage(db));
  }
  return result;
}

}  // namespace

std::optional<std::string> TestServer() {
  const char* uri = std::getenv(kServerVariable);
  if (uri == nullptr || *uri == '\0') return std::nullopt;
  return std::string(uri);
}

std::string UniqueName(std::string_view prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  static int count = 0;
  return std::string(prefix) + "_" + std::to_string(getpid()) + "_" + std::to_string(++count) +
         "_" + std::to_string(random() % 1000000);
}

std::string WithDatabase(const std::string& uri, const std::string& database) {
  const std::size_t authority = uri.find("://") + 3;
  const std::size_t path = uri.find_first_of("/?", authority);
  if (path == std::string::npos) return uri + "/" + database;
  if (uri[path] == '?') return uri.substr(0, path) + "/" + database + uri.substr(path);
  const std::size_t query = uri.find('?', path);
  return uri.substr(0, path + 1) + database + (query == std::string::npos ? "" : uri.substr(query));
}

std::shared_ptr<PGconn> Connect(const std::string& uri) {
  std::shared_ptr<PGconn> db(PQconnectdb(uri.c_str()), PQfinish);
  if (PQstatus(db.get()) != CONNECTION_OK) {
    throw std::runtime_error("cannot connect to " + uri + ": " + PQerrorMessage(db.get()));
  }
  PQsetNoticeProcessor(
      db.get(), [](void*, const char*) {}, nullptr);
  return db;
}

void Exec(PGconn* db, const std::string& sql) { Run(db, sql); }

std::string QuotedName(PGconn* db, const std::string& name) {
  std::unique_ptr<char, void (*)(void*)> quoted(PQescapeIdentifier(db, name.c_str(), name.size()),
                                                PQfreemem);
  return quoted.get();
}

std::string Contents(const std::string& uri) {
  const std::shared_ptr<PGconn> db = Connect(uri);
  const std::string user_schemas =
      "n.nspname <> 'information_schema' AND n.nspname NOT LIKE 'pg\\_%' ";
  std::string contents;
  const Query schemas =
      Run(db.get(), "SELECT n.nspname FROM pg_namespace n WHERE " + user_schemas + "ORDER BY 1");
  for (int row = 0; row < PQntuples(schemas.get()); ++row)
    contents += "schema " + std::string(PQgetvalue(schemas.get(), row, 0)) + "\n";
  const Query tables =
      Run(db.get(),
          "SELECT n.nspname, c.relname, c.relkind FROM pg_class c JOIN pg_namespace n"
          " ON n.oid = c.relnamespace WHERE " +
              user_schemas + "ORDER BY 1, 2");
  for (int row = 0; row < PQntuples(tables.get()); ++row) {
    const std::string name = QuotedName(db.get(), PQgetvalue(tables.get(), row, 0)) + "." +
                             QuotedName(db.get(), PQgetvalue(tables.get(), row, 1));
    const std::string kind = PQgetvalue(tables.get(), row, 2);
    contents += kind + " " + name + "\n";
    if (kind != "r") continue;
    const Query rows = Run(db.get(), "SELECT t::text FROM " + name + " t ORDER BY 1");
    for (int r = 0; r < PQntuples(rows.get()); ++r)
      contents += "  " + std::string(PQgetvalue(rows.get(), r, 0)) + "\n";
  }
  return contents;
}

Databases::~Databases() {
  try {
    const std::shared_ptr<PGconn> db = Connect(server_);
    for (const std::string& name : names_) {
      Exec(db.get(), "DROP DATABASE IF EXISTS " + QuotedName(db.get(), name) + " WITH (FORCE)");
    }
  } catch (const std::exception& error) {
    ADD_FAILURE() << "databases of the test left behind: " << error.what();
  }
}

std::string Databases::New() {
  const std::string name = UniqueName("archive_test");
  const std::shared_ptr<PGconn> db = Connect(server_);
  Exec(db.get(), "CREATE DATABASE " + QuotedName(db.get(), name));
  names_.push_back(name);
  return WithDatabase(server_, name);
}

}  // namespace archive_test
