// Databases of a bench's run on a PostgreSQL server, each made empty for
// it and dropped at the end.
#pragma once

#include <libpq-fe.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

class Databases {
 public:
  Databases(std::string server, std::string prefix)
      : server_(std::move(server)), prefix_(std::move(prefix)) {}
  ~Databases() {
    for (const std::string& name : names_)
      Exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
  }
  // A new, empty database's URI.
  std::string New() {
    const std::string name =
        prefix_ + "_" + std::to_string(getpid()) + "_" + std::to_string(names_.size());
    Exec("CREATE DATABASE " + name);
    names_.push_back(name);
    return server_ + (server_.find('?') == std::string::npos ? "?" : "&") + "dbname=" + name;
  }

 private:
  void Exec(const std::string& sql) const {
    const std::unique_ptr<PGconn, void (*)(PGconn*)> db(PQconnectdb(server_.c_str()), PQfinish);
    if (PQstatus(db.get()) != CONNECTION_OK)
      throw std::runtime_error("no connection to the PostgreSQL server: " +
                               std::string(PQerrorMessage(db.get())));
    const std::unique_ptr<PGresult, void (*)(PGresult*)> result(PQexec(db.get(), sql.c_str()),
                                                                PQclear);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
      throw std::runtime_error(sql + ": " + PQerrorMessage(db.get()));
  }

  std::string server_;
  std::string prefix_;  // of the databases' names: the bench's
  std::vector<std::string> names_;
};

}  // namespace bench
