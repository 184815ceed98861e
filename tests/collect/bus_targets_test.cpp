// Which loggers a sync works on and the identity each gets from the
// entries of the bus search; the search itself on the in-memory line.
#include "collect/bus_targets.h"

#include <gtest/gtest.h>

#include "port/slow_line.h"
#include "support/link_fixture.h"

namespace {

using collect::SyncTarget;

struct TargetCase {
  const char* name;
  std::vector<std::string> entries;
  std::vector<std::uint8_t> addresses;
  std::vector<std::pair<int, std::string>> targets;
  std::vector<std::string> known = {};  // the archive's loggers
};

class SyncTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(SyncTargets, NameEachAddressByItsLastEntry) {
  const TargetCase& c = GetParam();
  std::vector<std::pair<int, std::string>> got;
  for (const SyncTarget& t : collect::SyncTargets(c.entries, c.addresses, c.known))
    got.emplace_back(t.address, t.logger);
  EXPECT_EQ(got, c.targets);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SyncTargets,
    ::testing::Values(
        TargetCase{"OneLogger", {"T12345FE"}, {}, {{254, "T12345FE"}}},
        TargetCase{"AProbeEntryIsLeftOut", {"A0000011", "T12345FE"}, {}, {{254, "T12345FE"}}},
        // "H" means 254 whatever its last characters say.
        TargetCase{"OneAddressTwoEntries",
                   {"H000000F", "T10000FE", "X00000A1"},
                   {},
                   {{254, "T10000FE"}, {161, "X00000A1"}}},
        TargetCase{"AnEntryWithoutAnAddress", {"X00000G1", "T12345FE"}, {}, {{254, "T12345FE"}}},
        TargetCase{"NothingFound", {}, {}, {}},
        TargetCase{
            "AnAddressFoundByTheSearch", {"T10000FE", "T12345FE"}, {254}, {{254, "T12345FE"}}},
        // A station's list: in its order, each named by the search.
        TargetCase{"SeveralAddressesInTheirOrder",
                   {"T10000FE", "X00000A1"},
                   {161, 5, 254, 5},
                   {{161, "X00000A1"}, {5, "address-5"}, {254, "T10000FE"}}},
        // Asked for, it is synced even behind an "A" entry.
        TargetCase{"AnAddressOfAProbeEntry", {"A0000011"}, {17}, {{17, "A0000011"}}},
        TargetCase{"AnAddressThatDoesNotAnswer", {"T12345FE"}, {5}, {{5, "address-5"}}},
        // Noise on the line is no device: bytes outside the entries'
        // alphabet, or an entry cut short by a NUL.
        TargetCase{"RandomBytes", {"\xf9\xa9\xfe\xe4?C@", "-B-T1234", "JUNK-B-T"}, {}, {}},
        TargetCase{
            "AnEntryCutShort", {std::string("T123\0", 5), "T12345FE"}, {}, {{254, "T12345FE"}}},
        TargetCase{"LowerCase", {"t12345fe"}, {}, {}},
        TargetCase{"NoiseNamesNoAddressAskedFor", {"-B-T12FE"}, {254}, {{254, "address-254"}}},
        // A logger the search missed once keeps the name the archive knows
        // it by: the last of them with that address.
        TargetCase{"MissedByTheSearch",
                   {},
                   {254},
                   {{254, "T22222FE"}},
                   {"T12345FE", "X00000A1", "T22222FE", "address-254"}},
        TargetCase{"TheSearchNamesItAnew", {"T33333FE"}, {254}, {{254, "T33333FE"}}, {"T12345FE"}},
        TargetCase{"NoneKnownAtThatAddress", {}, {161}, {{161, "address-161"}}, {"T12345FE"}}),
    [](const auto& p) { return std::string(p.param.name); });

// The wait and a read of the entries that ends once the line has been
// quiet: on a local line for a few byte times, looked for from that long
// before the wait's end, so that the search takes the wait and little
// more; on a line that may deliver in bursts (one with a delay, as a device
// server behind a modem), for the port's interval after the wait. The next
// request goes out without a further wait.
TEST(SearchBus, SendsTheBroadcastWaitsAndReadsEveryEntry) {
  struct Case {
    std::uint32_t line_delay_ms;
    std::int64_t at_least_us;
    std::int64_t below_us;
  };
  for (const Case& c : {Case{0, 300'000, 300'000 + 20'000},
                        Case{400, 700'000 + 700'000, 700'000 + 700'000 + 100'000}}) {
    SCOPED_TRACE(c.line_delay_ms);
    testing_support::LinkFixture f;
    f.bus.AddDevice(17, "A0000011");
    if (c.line_delay_ms > 0) f.link.SetLineDelay(c.line_delay_ms);
    const std::int64_t start = f.clock.MonotonicUs();
    const std::vector<std::string> entries = collect::SearchBus(f.link);
    EXPECT_EQ(entries, (std::vector<std::string>{"T12345FE", "A0000011"}));
    ASSERT_EQ(f.bus.frames().size(), 1u);
    EXPECT_EQ(f.bus.frames().front().letters, "B");
    EXPECT_EQ(f.bus.frames().front().address, 0);
    EXPECT_GE(f.clock.MonotonicUs() - start, c.at_least_us);
    EXPECT_LT(f.clock.MonotonicUs() - start, c.below_us);
    const std::int64_t searched = f.clock.MonotonicUs();
    f.link.PurgeReceive();
    EXPECT_EQ(f.clock.MonotonicUs(), searched);
    // The port's own time-outs hold again afterwards.
    EXPECT_EQ(f.port->Timeouts(), port::WithLineDelay(devlink::kStartupTimeouts, c.line_delay_ms));
  }
}

}  // namespace
