// What only a shared archive on a PostgreSQL server has: logins, servers
// that are down, other programs' tables in the same database, and several
// collectors writing at once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "archive/archive.h"
#include "archive/archive_location.h"
#include "postgres_server.h"

namespace {

namespace fs = std::filesystem;
using archive::ArchiveError;
using archive::ChannelMasks;
using archive::Position;
using archive::Record;
using archive::SeriesId;
using archive::SeriesKey;
using archive_test::Connect;
using archive_test::Databases;
using archive_test::Exec;
using Cause = ArchiveError::Cause;

constexpr ChannelMasks kMasks{0x03, 0, 0, 0, 0, 0, 0, 0, 0};
const SeriesKey kSeries{"T12345FE", 0, 200000000};

// A TCP port of this machine that nobody listens on.
int FreePort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(probe, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(probe);
    throw std::runtime_error("no free port");
  }
  close(probe);  // bound, never listened on, and now free
  return ntohs(address.sin_port);
}

std::optional<ArchiveError> OpenError(const std::string& uri,
                                      archive::Access access = archive::Access::kWrite) {
  try {
    archive::OpenArchive(uri, {.access = access});
  } catch (const ArchiveError& error) {
    return error;
  }
  return std::nullopt;
}

// The error names the archive with its password hidden, says why, and
// nowhere holds `secret`, if one is given.
void ExpectRefused(const std::optional<ArchiveError>& error, const std::string& uri, Cause cause,
                   const std::string& words, const std::string& secret = "") {
  ASSERT_TRUE(error) << "opened";
  const std::string what = error->what();
  EXPECT_EQ(error->cause(), cause) << what;
  EXPECT_EQ(what.find("archive " + archive::LocationForMessages(uri) + ": "), 0u) << what;
  EXPECT_NE(what.find(words), std::string::npos) << what;
  if (!secret.empty()) {
    EXPECT_EQ(what.find(secret), std::string::npos) << what;
  }
}

// Records `count` apart from the series' first, ten seconds apart.
std::vector<Record> Records(int first, int count) {
  std::vector<Record> records;
  for (int i = first; i < first + count; ++i) {
    records.push_back({kSeries.first_time + 10 * static_cast<std::uint32_t>(i),
                       {static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(0xFFFF - i)}});
  }
  return records;
}

std::vector<Record> ReadAll(const archive::Archive& archive, SeriesId series) {
  std::vector<Record> records;
  archive.ForEachRecord(series, {}, [&](const archive::RecordView& record) {
    records.push_back({record.time, {record.words.begin(), record.words.end()}});
  });
  return records;
}

// No server needed: each of these fails before it would log in.
TEST(PostgresArchiveUri, IsRefusedWithItsCauseAndNeverShowsThePassword) {
  struct Row {
    const char* name;
    std::string uri;
    const char* words;
  };
  const std::string nobody_listens = std::to_string(FreePort());
  const Row rows[] = {
      {"a broken escape in the password", "postgresql://collector:se%zzcret@localhost/archive",
       "not a valid connection URI"},
      {"an IPv6 host left open", "postgresql://collector:secret@[::1/archive",
       "not a valid connection URI"},
      {"an unknown parameter",
       "postgresql://collector:secret@/archive?host=/nonexistent&colour=blue",
       "not a valid connection URI"},
      {"a socket folder without a server",
       "postgresql://collector:secret@/archive?host=/nonexistent", "no database server answers"},
      {"the password as a parameter",
       "postgresql:///archive?host=/nonexistent&user=collector&password=secret",
       "no database server answers"},
      {"a port nobody listens on",
       "postgresql://collector:secret@127.0.0.1:" + nobody_listens + "/archive",
       "no database server answers"},
      // An "@" in the password: libpq takes part of it for the host or the
      // port, and quotes that part.
      {"an @ in the password", "postgresql://collector:secret@Tail@127.0.0.1/archive",
       "cannot be opened"},
      {"a password where the port goes", "postgresql://collector@127.0.0.1:secretTail@/archive",
       "not a valid connection URI (invalid port number"},
      {"a port that is no number", "postgresql://collector:secret@127.0.0.1:54x/archive",
       "not a valid connection URI (invalid port number \"54x\")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const archive::Access access : {archive::Access::kWrite, archive::Access::kRead}) {
      ExpectRefused(OpenError(row.uri, access), row.uri, Cause::kCannotOpen, row.words, "secret");
      ExpectRefused(OpenError(row.uri, access), row.uri, Cause::kCannotOpen, row.words, "zzcret");
      ExpectRefused(OpenError(row.uri, access), row.uri, Cause::kCannotOpen, row.words, "Tail");
    }
  }
}

// A server that takes the connection and never answers, at two addresses:
// the connect time-out holds for both together.
TEST(PostgresArchiveUri, AServerThatDoesNotAnswerIsGivenUpWithinTheConnectTimeOut) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));
  const std::string uri = "postgresql://collector:secret@127.0.0.1:" + port + ",127.0.0.1:" + port +
                          "/archive?connect_timeout=2";
  ExpectRefused(OpenError(uri), uri, Cause::kCannotOpen,
                "cannot be opened: no database server answers within 2 s", "secret");
  close(listener);
}

// A case on the test server, in databases of its own.
class PostgresServer : public testing::Test {
 protected:
  void SetUp() override {
    const std::optional<std::string> server = archive_test::TestServer();
    if (!server) {
      GTEST_SKIP()
          << archive_test::kServerVariable
          << " is not set: no PostgreSQL server to test against (scripts/test.sh starts one)";
    }
    server_ = *server;
    databases_.emplace(server_);
  }

  std::string server_;
  std::optional<Databases> databases_;
};

// A role of its own with a password, dropped at the end.
class Role {
 public:
  Role(const std::string& server, std::string password)
      : server_(server), name_(archive_test::UniqueName("collector")) {
    const auto db = Connect(server_);
    Exec(db.get(), "CREATE ROLE " + name_ + " LOGIN PASSWORD '" + password + "'");
  }
  ~Role() {
    try {
      Exec(Connect(server_).get(), "DROP ROLE IF EXISTS " + name_);
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
  }
  const std::string& Name() const { return name_; }

 private:
  std::string server_;
  std::string name_;
};

// The URI of `database_uri` for another role: its password in the user
// information, or none (the role named last in the query wins).
std::string AsRole(const std::string& database_uri, const std::string& role,
                   const std::string& password) {
  const std::size_t authority = database_uri.find("://") + 3;
  const std::string login = password.empty() ? "" : role + ":" + password + "@";
  return database_uri.substr(0, authority) + login + database_uri.substr(authority) +
         "&user=" + role;
}

// PGPASSFILE (and no PGPASSWORD) while it lives: a file of one line, or
// one that is not there.
class PasswordFile {
 public:
  PasswordFile(fs::path file, const std::optional<std::string>& line) : file_(std::move(file)) {
    if (line) {
      std::ofstream(file_) << *line << "\n";
      fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
    }
    setenv("PGPASSFILE", file_.c_str(), 1);
    unsetenv("PGPASSWORD");
  }
  ~PasswordFile() {
    unsetenv("PGPASSFILE");
    std::error_code ignored;
    fs::remove(file_, ignored);
  }

 private:
  fs::path file_;
};

TEST_F(PostgresServer, LogsInWithTheRightPasswordOnly) {
  const std::string right = "horse-battery-staple";
  const Role role(server_, right);
  Databases databases(server_);  // dropped before the role that owns things in it
  const std::string database = databases.New();
  {
    const auto db = Connect(database);
    Exec(db.get(), "GRANT CREATE ON DATABASE " +
                       archive_test::QuotedName(db.get(), PQdb(db.get())) + " TO " + role.Name());
  }
  const fs::path passfile = fs::temp_directory_path() / (role.Name() + ".pgpass");
  const std::string any_entry = "*:*:*:" + role.Name() + ":";
  struct Row {
    const char* name;
    std::string uri;
    std::optional<std::string> passfile;  // a line of it; none: no such file
    const char* refused;                  // why; nullptr when it logs in
    std::string secret;
  };
  const Row rows[] = {
      {"a wrong password in the URI", AsRole(database, role.Name(), "wrong-pass-1"), std::nullopt,
       "login refused", "wrong-pass-1"},
      {"a wrong password as a parameter",
       AsRole(database, role.Name(), "") + "&password=wrong-pass-2", std::nullopt, "login refused",
       "wrong-pass-2"},
      {"a wrong password in PGPASSFILE", AsRole(database, role.Name(), ""),
       any_entry + "wrong-pass-3", "login refused", "wrong-pass-3"},
      {"no password anywhere", AsRole(database, role.Name(), ""), std::nullopt,
       "asks for a password", right},
      {"the password in the URI", AsRole(database, role.Name(), right), std::nullopt, nullptr,
       right},
      {"the password in PGPASSFILE", AsRole(database, role.Name(), ""), any_entry + right, nullptr,
       right},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PasswordFile file(passfile, row.passfile);
    if (row.refused != nullptr) {
      ExpectRefused(OpenError(row.uri), row.uri, Cause::kCannotOpen, row.refused, row.secret);
      continue;
    }
    // The role may create the archive with no more than CREATE on the database.
    try {
      auto archive = archive::OpenArchive(row.uri);
      EXPECT_EQ(archive->Location().find(row.secret), std::string::npos) << archive->Location();
      const SeriesId id = archive->AddSeries(kSeries, kMasks);
      archive->CommitBlocks(id, Records(0, 3), {0, 0, 3, Records(0, 3).back().time});
      EXPECT_EQ(ReadAll(*archive, id), Records(0, 3));
    } catch (const ArchiveError& error) {
      ADD_FAILURE() << error.what();
    }
  }
}

// What the server says a role may not do names the cause: a database that
// is not there, a reader without the right to the archive's schema, a
// collector that may read but not write.
TEST_F(PostgresServer, NamesWhatTheRoleMayNotDo) {
  const std::string password = "reader-pass-7";
  const Role role(server_, password);
  Databases databases(server_);
  const std::string database = databases.New();
  { archive::OpenArchive(database)->AddSeries(kSeries, kMasks); }
  const std::string as_role = AsRole(database, role.Name(), password);
  const std::string missing = archive_test::WithDatabase(server_, "no_such_archive_database");
  ExpectRefused(OpenError(missing, archive::Access::kRead), missing, Cause::kCannotOpen,
                "cannot be opened: the database does not exist");
  ExpectRefused(OpenError(missing), missing, Cause::kCannotOpen,
                "cannot be opened: the database does not exist");
  ExpectRefused(OpenError(as_role, archive::Access::kRead), as_role, Cause::kCannotOpen,
                "this role may not read the archive (permission denied for schema", password);
  Exec(Connect(database).get(), "GRANT USAGE ON SCHEMA datalogger TO " + role.Name() +
                                    "; GRANT SELECT ON ALL TABLES IN SCHEMA datalogger TO " +
                                    role.Name());
  try {
    EXPECT_EQ(
        archive::OpenArchive(as_role, {.access = archive::Access::kRead})->ListSeries().size(), 1u);
    auto collector = archive::OpenArchive(as_role);
    ExpectRefused(
        [&]() -> std::optional<ArchiveError> {
          try {
            collector->AddSeries({"T2", 0, 0}, kMasks);
          } catch (const ArchiveError& error) {
            return error;
          }
          return std::nullopt;
        }(),
        as_role, Cause::kReadOnly, "read-only for this role", password);
  } catch (const ArchiveError& error) {
    ADD_FAILURE() << error.what();
  }
  Exec(Connect(database).get(), "REVOKE ALL ON ALL TABLES IN SCHEMA datalogger FROM " +
                                    role.Name() + "; REVOKE ALL ON SCHEMA datalogger FROM " +
                                    role.Name());
}

// The database of other programs: their tables of the archive's names in
// their own schema are no matter; in the archive's schema they are refused
// and left as they were. An empty schema of the archive's name is used.
TEST_F(PostgresServer, KeepsToItsOwnSchema) {
  struct Row {
    const char* name;
    const char* tables;
    bool opens;
  };
  const Row rows[] = {
      {"the same names in schema public",
       "CREATE TABLE logger(name text); CREATE TABLE series(id integer); CREATE TABLE record(note "
       "text);"
       " CREATE TABLE position(x real); INSERT INTO record VALUES ('kept'); INSERT INTO logger "
       "VALUES ('kept')",
       true},
      {"the same names in schema datalogger",
       "CREATE SCHEMA datalogger; CREATE TABLE datalogger.logger(name text); CREATE TABLE "
       "datalogger.series(id integer);"
       " CREATE TABLE datalogger.record(note text); INSERT INTO datalogger.record VALUES ('kept')",
       false},
      {"an empty schema datalogger", "CREATE SCHEMA datalogger", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string uri = databases_->New();
    Exec(Connect(uri).get(), row.tables);
    const std::string before = archive_test::Contents(uri);
    if (!row.opens) {
      ExpectRefused(OpenError(uri), uri, Cause::kNotAnArchive, "tables of another program");
      EXPECT_EQ(archive_test::Contents(uri), before);
      continue;
    }
    auto archive = archive::OpenArchive(uri);
    const SeriesId id = archive->AddSeries(kSeries, kMasks);
    EXPECT_EQ(archive->CommitBlocks(id, Records(0, 5), {0, 0, 5, Records(0, 5).back().time}), 5u);
    EXPECT_EQ(ReadAll(*archive, id), Records(0, 5));
    // What was there is all still there, line for line.
    const std::string after = archive_test::Contents(uri);
    std::size_t at = 0;
    for (std::size_t end = before.find('\n'); end != std::string::npos;
         end = before.find('\n', end + 1)) {
      const std::string line = before.substr(at, end + 1 - at);
      EXPECT_NE(after.find(line), std::string::npos) << line;
      at = end + 1;
    }
  }
}

// Two collectors sync the same logger at the same instant into a new
// archive: both create it, add the logger and its series, and commit the
// same records batch by batch. Each record is stored once, both get the
// same series, and the position is the furthest either reached.
TEST_F(PostgresServer, TwoCollectorsStoreEachRecordOnce) {
  constexpr int kRecords = 10000;
  constexpr int kBatch = 100;
  const std::string uri = databases_->New();
  const auto position_after = [](int batch) {
    const int records = (batch + 1) * kBatch;
    return Position{0, static_cast<std::uint8_t>(batch), static_cast<std::uint64_t>(records),
                    Records(records - 1, 1).back().time};
  };

  int start[2];
  ASSERT_EQ(pipe(start), 0);
  struct Child {
    pid_t pid = 0;
    int report = -1;
  };
  Child children[2];
  for (Child& child : children) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    child.pid = fork();
    ASSERT_GE(child.pid, 0);
    if (child.pid == 0) {
      close(start[1]);
      close(report[0]);
      char go = 0;
      if (read(start[0], &go, 1) != 0) _exit(3);  // the start is the pipe's end
      try {
        auto archive = archive::OpenArchive(uri);
        const SeriesId id = archive->AddSeries(kSeries, kMasks);
        std::uint64_t added = 0;
        for (int batch = 0; batch < kRecords / kBatch; ++batch) {
          added +=
              archive->CommitBlocks(id, Records(batch * kBatch, kBatch), position_after(batch));
        }
        const std::string line = std::to_string(id) + " " + std::to_string(added) + "\n";
        if (write(report[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
          _exit(3);
        _exit(0);
      } catch (const ArchiveError& error) {
        const std::string line = std::string("error ") + error.what() + "\n";
        if (write(report[1], line.data(), line.size()) < 0) _exit(3);
        _exit(2);
      }
    }
    close(report[1]);
    child.report = report[0];
  }
  close(start[0]);
  close(start[1]);  // both go

  std::vector<SeriesId> ids;
  std::uint64_t added = 0;
  for (const Child& child : children) {
    std::string line;
    char c = 0;
    while (read(child.report, &c, 1) == 1) line += c;
    close(child.report);
    int status = 0;
    waitpid(child.pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << line;
    SeriesId id = 0;
    std::uint64_t count = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%ld %lu", &id, &count), 2) << line;
    ids.push_back(id);
    added += count;
  }
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_EQ(added, static_cast<std::uint64_t>(kRecords));  // each record was new to one of them

  auto archive = archive::OpenArchive(uri);
  ASSERT_EQ(archive->ListSeries().size(), 1u);
  EXPECT_EQ(archive->ListSeries()[0].id, ids[0]);
  EXPECT_EQ(archive->ListSeries()[0].records, static_cast<std::uint64_t>(kRecords));
  EXPECT_EQ(ReadAll(*archive, ids[0]), Records(0, kRecords));
  const Position furthest = position_after(kRecords / kBatch - 1);
  EXPECT_EQ(archive->GetPosition(ids[0]), furthest);
  // A collector that was behind commits last: the position stays.
  EXPECT_EQ(archive->CommitBlocks(ids[0], Records(0, kBatch), position_after(0)), 0u);
  EXPECT_EQ(archive->GetPosition(ids[0]), furthest);
}

}  // namespace
