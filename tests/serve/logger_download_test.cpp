// The download's header: the name `export` gives, in a form every browser
// takes and no name can break out of.
#include <gtest/gtest.h>

#include "serve/logger_download.h"

namespace {

TEST(AttachmentDisposition, PlainNamesAsTheyAreOthersInAsciiAndInUtf8) {
  struct Row {
    const char* name;
    const char* disposition;
  };
  const Row rows[] = {
      {"T12345FE.csv", "attachment; filename=\"T12345FE.csv\""},
      {"x_.._y'_;_DROP.nc", "attachment; filename=\"x_.._y'_;_DROP.nc\""},
      {"Gr\xC3\xBCnland.nc",
       "attachment; filename=\"Gr__nland.nc\"; filename*=UTF-8''Gr%C3%BCnland.nc"},
      {"a\"b\\c\r\n.csv",
       "attachment; filename=\"a_b_c__.csv\"; filename*=UTF-8''a%22b%5Cc%0D%0A.csv"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(serve::AttachmentDisposition(row.name), row.disposition) << row.name;
}

}  // namespace
