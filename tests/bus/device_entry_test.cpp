#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bus/device_entry.h"
#include "bus/search_reply.h"
#include "bus/sensor_code.h"
#include "port/bytes.h"

namespace {

TEST(EntryAddress, FollowsTheAddressRule) {
  struct Case {
    const char* entry;
    std::optional<int> address;
  };
  const Case cases[] = {
      {"T12345FE", 254},
      {"X00000A1", 161},
      {"H0000000", 254},
      {"H00000zz", std::nullopt},
      {"T1000001", 1},
      {"H000000F", 254},
      {"A0000011", 17},
      {"X00000G1", std::nullopt},
      {"X00000a1", std::nullopt},  // lower case fails the digit rule
      {"X00000:0", 0x30},          // ":" passes the rule as 3
      {"T12345F", std::nullopt},   // too short: no characters 7 and 8
      {"", std::nullopt},
      {"T12345FE77", 254},  // only the first 8 count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const auto got = bus::EntryAddress(c.entry);
    EXPECT_EQ(got ? std::optional<int>(*got) : std::nullopt, c.address);
  }
  EXPECT_TRUE(bus::SetsAddressOnly("A0000011"));
  for (const char* entry : {"T12345FE", "H0000000", "A0000011", "X00000G1"})
    EXPECT_TRUE(bus::IsDeviceEntry(entry)) << entry;
  for (const char* noise :
       {"\xf9\xa9\xfe\xe4?C@x", "-B-T1234", "t12345fe", "T12345F", "T12345FE7", ""})
    EXPECT_FALSE(bus::IsDeviceEntry(noise)) << noise;
  EXPECT_FALSE(bus::SetsAddressOnly("T12345FE"));
  EXPECT_FALSE(bus::SetsAddressOnly(""));
}

TEST(SearchReply, EntriesInGroupsOfEightUpToTheirFirstNul) {
  using V = std::vector<std::string>;
  EXPECT_EQ(bus::SearchReplyEntries(port::AsBytes("T1000001H000000F1234")),
            (V{"T1000001", "H000000F"}));
  EXPECT_EQ(bus::SearchReplyEntries(port::AsBytes("T10000")), V{});
  EXPECT_EQ(bus::SearchReplyEntries(port::AsBytes(std::string("T1\0\0\0\0\0\0"
                                                              "X00000A1",
                                                              16))),
            (V{"T1", "X00000A1"}));
  EXPECT_EQ(bus::SearchReplyEntries(port::AsBytes(std::string(8, '\0'))), V{""});
  // Never more than 32 entries, however much arrives.
  EXPECT_EQ(bus::SearchReplyEntries(port::AsBytes(std::string(300, 'Z'))).size(), 32u);
}

TEST(SearchReply, ReplyTextEndsAtTheFirstNul) {
  EXPECT_EQ(bus::ReplyText(port::AsBytes("T1.10")), "T1.10");
  EXPECT_EQ(bus::ReplyText(port::AsBytes(std::string("AB\0CD", 5))), "AB");
  EXPECT_EQ(bus::ReplyText({}), "");
}

TEST(SensorCode, FamilyFragmentAndTheEndOfTheSearch) {
  EXPECT_EQ(bus::FamilyOf("28A1B2C3D4E5F601"), bus::SensorFamily::temperature);
  EXPECT_EQ(bus::FamilyOf("55000123AABBCC02"), bus::SensorFamily::pressure);
  EXPECT_EQ(bus::FamilyOf("10A1B2C3D4E5F601"), bus::SensorFamily::other);
  EXPECT_EQ(bus::SerialFragment("28A1B2C3D4E5F601"), "A1B2C3");
  EXPECT_TRUE(bus::IsSensorCode(port::AsBytes("28A1B2C3D4E5F601")));
  EXPECT_FALSE(bus::IsSensorCode(port::AsBytes("28A1B2C3D4E5F60")));
  EXPECT_FALSE(bus::IsSensorCode(port::AsBytes("FFFFFFFFFFFFFFFF")));
  EXPECT_FALSE(bus::IsSensorCode(port::AsBytes("0000000000000000")));
}

}  // namespace
