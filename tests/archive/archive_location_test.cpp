// The default archive file and the location as messages show it.
#include <gtest/gtest.h>

#include "archive/archive_location.h"

namespace {

TEST(DefaultArchivePath, FollowsTheXdgDataHomeElseHome) {
  struct Row {
    const char* name;
    std::optional<std::string_view> xdg_data_home;
    std::optional<std::string_view> home;
    std::optional<std::filesystem::path> path;
  };
  const Row rows[] = {
      {"data home", "/srv/data", "/home/op", "/srv/data/datalogger/archive.sqlite"},
      {"no data home", std::nullopt, "/home/op", "/home/op/.local/share/datalogger/archive.sqlite"},
      {"empty data home", "", "/home/op", "/home/op/.local/share/datalogger/archive.sqlite"},
      {"relative data home", "data", "/home/op", "/home/op/.local/share/datalogger/archive.sqlite"},
      {"data home without home", "/srv/data", std::nullopt, "/srv/data/datalogger/archive.sqlite"},
      {"neither", std::nullopt, std::nullopt, std::nullopt},
      {"empty home", std::nullopt, "", std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(archive::DefaultArchivePath(row.xdg_data_home, row.home), row.path) << row.name;
  }
}

TEST(LocationForMessages, HidesAPasswordAndNothingElse) {
  struct Row {
    std::string_view location;
    std::string_view shown;
  };
  const Row rows[] = {
      {"/home/op/archive.sqlite", "/home/op/archive.sqlite"},
      {"user:pw@notes.sqlite", "user:pw@notes.sqlite"},
      {"postgresql://collector:secret@db.example:5432/archive",
       "postgresql://collector:***@db.example:5432/archive"},
      {"postgres://collector:s@cr@t@db/archive", "postgres://collector:***@db/archive"},
      {"postgresql://collector@db/archive", "postgresql://collector@db/archive"},
      {"postgresql://db:5432/archive", "postgresql://db:5432/archive"},
      {"postgresql://db/archive?user=c&password=secret&sslmode=require",
       "postgresql://db/archive?user=c&password=***&sslmode=require"},
      {"postgresql://db/archive?password=secret", "postgresql://db/archive?password=***"},
      {"postgresql://db/archive?oldpassword=x", "postgresql://db/archive?oldpassword=x"},
      {"postgresql://", "postgresql://"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(archive::LocationForMessages(row.location), row.shown) << row.location;
}

TEST(IsPostgresUri, TakesBothSchemesAndNoFile) {
  EXPECT_TRUE(archive::IsPostgresUri("postgresql://db/archive"));
  EXPECT_TRUE(archive::IsPostgresUri("postgres://db/archive"));
  EXPECT_FALSE(archive::IsPostgresUri("postgresql.sqlite"));
  EXPECT_FALSE(archive::IsPostgresUri("./postgresql://x"));
}

}  // namespace
