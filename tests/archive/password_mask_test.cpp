// A URI's password hidden from every text derived from it, however
// malformed the URI: quoted pieces are shown only when the location shows
// them too, or when they are libpq's option names.
#include "archive/password_mask.h"

#include <gtest/gtest.h>

namespace {

TEST(MayHoldPassword, SeesUserInformationWithAColonAndPasswordParameters) {
  EXPECT_TRUE(archive::MayHoldPassword("postgresql://collector:secret@db/archive"));
  EXPECT_TRUE(archive::MayHoldPassword("postgresql://collector:se@cret@db/archive"));
  EXPECT_TRUE(archive::MayHoldPassword("postgresql://collector@db:secretTail@/archive"));
  EXPECT_TRUE(archive::MayHoldPassword("postgresql:///archive?user=c&password=secret"));
  EXPECT_FALSE(archive::MayHoldPassword("postgresql://collector@db:5432/archive"));
  EXPECT_FALSE(archive::MayHoldPassword("postgresql:///archive?host=/run/postgresql"));
}

TEST(QuotedOutsideHidden, ShowsOnlyWhatTheLocationShows) {
  const std::string location = "postgresql://collector:***@db/archive";
  const struct {
    const char* text;
    const char* shown;
  } rows[] = {
      {R"(invalid integer value "secretTail@" for connection option "port")",
       R"(invalid integer value "***" for connection option "port")"},
      {R"(could not translate host name "Tail@db" to address)",
       R"(could not translate host name "***" to address)"},
      {R"(connection to server at "db" (10.0.0.5), port 5432 failed)",
       R"(connection to server at "db" (10.0.0.5), port 5432 failed)"},
      {R"(password authentication failed for user "collector")",
       R"(password authentication failed for user "collector")"},
      {R"(an open quote "secret)", R"(an open quote "secret)"},
      {"no quotes", "no quotes"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(archive::QuotedOutsideHidden(row.text, location, {"port"}), row.shown) << row.text;
}

}  // namespace
