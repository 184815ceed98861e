// The station file of `collect`: what good files give, and the one line
// that names each fault of a bad one.
#include "stations/station_file.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using stations::ParseStationFile;
using stations::Station;

// The ports folder of these cases: com5 and com6 lead to the same adapter.
std::string LineOf(const std::string& port) {
  static const std::map<std::string, std::string> names = {
      {"com5", "/dev/ttyUSB0"}, {"com6", "/dev/ttyUSB0"}, {"com7", "tcp://10.0.0.7:4001"}};
  const auto found = names.find(port);
  return found == names.end() ? port : found->second;
}

struct Good {
  const char* name;
  const char* text;
  std::vector<Station> stations;
};

class GoodFile : public testing::TestWithParam<Good> {};

TEST_P(GoodFile, GivesItsStations) {
  const auto file = ParseStationFile(GetParam().text, "stations.toml", LineOf);
  EXPECT_EQ(file.errors, std::vector<std::string>{});
  ASSERT_EQ(file.stations.size(), GetParam().stations.size());
  for (std::size_t i = 0; i < file.stations.size(); ++i) {
    SCOPED_TRACE(i);
    const Station& got = file.stations[i];
    const Station& want = GetParam().stations[i];
    EXPECT_EQ(got.port, want.port);
    EXPECT_EQ(got.addresses, want.addresses);
    EXPECT_EQ(got.archive, want.archive);
    EXPECT_EQ(got.line, want.line);
    EXPECT_EQ(got.line_delay_ms, want.line_delay_ms);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stations, GoodFile,
    testing::Values(
        Good{"one_port",
             "[[station]]\nport = \"/dev/ttyUSB0\"\n",
             {{"/dev/ttyUSB0", {}, std::nullopt, 1}}},
        Good{"every_key_and_kind_of_port",
             "# the field site\n"
             "[[station]]\n"
             "port = \"com5\"\n"
             "addresses = [11, 254, 0]\n"
             "archive = \"postgresql://collector@db/archive\"\n"
             "\n"
             "[[station]]\n"
             "port = \"tcp://[fe80::1]:4001\"\n"
             "archive = \"/srv/archive.sqlite\"\n"
             "line_delay_ms = 400\n"
             "[[station]]\n"
             "port = \"tcp://10.0.0.8:4001\"\n",
             {{"com5", {11, 254, 0}, "postgresql://collector@db/archive", 2},
              {"tcp://[fe80::1]:4001", {}, "/srv/archive.sqlite", 7, 400},
              {"tcp://10.0.0.8:4001", {}, std::nullopt, 11}}},
        Good{"inline_tables",
             "station = [{port = \"/dev/ttyS0\"}, {port = \"/dev/ttyS1\", addresses = [3]}]\n",
             {{"/dev/ttyS0", {}, std::nullopt, 1}, {"/dev/ttyS1", {3}, std::nullopt, 1}}}),
    [](const testing::TestParamInfo<Good>& row) { return std::string(row.param.name); });

struct Bad {
  const char* name;
  const char* text;
  std::vector<std::string> errors;
};

class BadFile : public testing::TestWithParam<Bad> {};

TEST_P(BadFile, NamesEachFaultAndGivesNoStation) {
  const auto file = ParseStationFile(GetParam().text, "stations.toml", LineOf);
  EXPECT_EQ(file.errors, GetParam().errors);
  EXPECT_TRUE(file.stations.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Stations, BadFile,
    testing::Values(
        Bad{"empty", "", {"stations.toml: no [[station]] in the file"}},
        Bad{"unknown_key_of_the_file",
            "archive = \"a.sqlite\"\n[[station]]\nport = \"com5\"\n",
            {"stations.toml:1: unknown key 'archive' (the file holds a [network] table and "
             "[[station]] tables)"}},
        Bad{"one_table_not_an_array",
            "[station]\nport = \"com5\"\n",
            {"stations.toml:1: write each station as a [[station]] table"}},
        Bad{"unknown_key_of_a_station",
            "[[station]]\nport = \"com5\"\nadresses = [11]\n",
            {"stations.toml:3: station 1 (com5): unknown key 'adresses' (a station takes port, "
             "addresses, archive, line_delay_ms, name, latitude, longitude, elevation, "
             "utc_offset, clock_max_drift, comment and [[station.logger]] tables)"}},
        Bad{"station_without_port",
            "[[station]]\nport = \"com5\"\n[[station]]\naddresses = [11]\n",
            {"stations.toml:3: station 2 has no port"}},
        Bad{"port_not_text",
            "[[station]]\nport = 5\n",
            {"stations.toml:2: station 1: port must be a text in quotes"}},
        // A NUL would end the path the system opens; the port is not shown.
        Bad{"port_with_a_nul",
            "[[station]]\nport = \"/dev/tty\\u0000X\"\n",
            {"stations.toml:2: station 1: port holds the control character 0x00"}},
        Bad{"archive_with_a_newline",
            "[[station]]\nport = \"com5\"\narchive = \"a\\nb.sqlite\"\n",
            {"stations.toml:3: station 1 (com5): archive holds the control character 0x0A"}},
        Bad{"line_delay_not_a_count",
            "[[station]]\nport = \"com5\"\nline_delay_ms = 0.5\n",
            {"stations.toml:3: station 1 (com5): line_delay_ms must be a whole number of "
             "milliseconds from 0 to 60000"}},
        Bad{"port_empty",
            "[[station]]\nport = \"\"\n",
            {"stations.toml:2: station 1: port is empty"}},
        Bad{"tcp_without_port_number",
            "[[station]]\nport = \"tcp://10.0.0.7\"\n",
            {"stations.toml:2: station 1 (tcp://10.0.0.7): port 'tcp://10.0.0.7' is not "
             "tcp://HOST:PORT (PORT 1 to "
             "65535)"}},
        Bad{"tcp_port_out_of_range",
            "[[station]]\nport = \"tcp://10.0.0.7:70000\"\n",
            {"stations.toml:2: station 1 (tcp://10.0.0.7:70000): port 'tcp://10.0.0.7:70000' is "
             "not tcp://HOST:PORT "
             "(PORT 1 to 65535)"}},
        Bad{"address_out_of_range",
            "[[station]]\nport = \"com5\"\naddresses = [11, 256]\n",
            {"stations.toml:3: station 1 (com5): addresses: 256 is not a bus address from 0 to "
             "255"}},
        Bad{"address_as_text",
            "[[station]]\nport = \"com5\"\naddresses = [\"11\"]\n",
            {"stations.toml:3: station 1 (com5): addresses: '11' is not a bus address from 0 to "
             "255"}},
        Bad{"address_not_a_list",
            "[[station]]\nport = \"com5\"\naddresses = 11\n",
            {"stations.toml:3: station 1 (com5): addresses must be a list of bus addresses, such "
             "as [11, 254]"}},
        Bad{"address_twice",
            "[[station]]\nport = \"com5\"\naddresses = [11, 12, 11]\n",
            {"stations.toml:3: station 1 (com5): addresses lists 11 twice"}},
        Bad{"addresses_empty",
            "[[station]]\nport = \"com5\"\naddresses = []\n",
            {"stations.toml:3: station 1 (com5): addresses is empty; leave it out to sync every "
             "logger the search "
             "finds"}},
        Bad{"archive_of_another_scheme",
            "[[station]]\nport = \"com5\"\narchive = \"mysql://db/archive\"\n",
            {"stations.toml:3: station 1 (com5): archive 'mysql://db/archive' is neither a file "
             "nor a postgresql:// "
             "URI"}},
        Bad{"archive_empty",
            "[[station]]\nport = \"com5\"\narchive = \"\"\n",
            {"stations.toml:3: station 1 (com5): archive is empty"}},
        Bad{"same_port_twice",
            "[[station]]\nport = \"/dev/ttyS0\"\n[[station]]\nport = \"/dev/ttyS0\"\n",
            {"stations.toml:3: station 2 (/dev/ttyS0): the same line as station 1 (/dev/ttyS0) at "
             "line 1"}},
        Bad{"two_names_of_one_adapter",
            "[[station]]\nport = \"com5\"\n[[station]]\nport = \"com6\"\n",
            {"stations.toml:3: station 2 (com6): the same line as station 1 (com5) at line 1 "
             "(/dev/ttyUSB0)"}},
        Bad{"a_name_and_its_device",
            "[[station]]\nport = \"tcp://10.0.0.7:4001\"\n[[station]]\nport = \"com7\"\n",
            {"stations.toml:3: station 2 (com7): the same line as station 1 (tcp://10.0.0.7:4001) "
             "at line 1 "
             "(tcp://10.0.0.7:4001)"}},
        Bad{"every_fault_at_once",
            "[[station]]\nport = \"com5\"\ncolour = \"red\"\n[[station]]\naddresses = [300]\n",
            {"stations.toml:3: station 1 (com5): unknown key 'colour' (a station takes port, "
             "addresses, archive, line_delay_ms, name, latitude, longitude, elevation, "
             "utc_offset, clock_max_drift, comment and [[station.logger]] tables)",
             "stations.toml:4: station 2 has no port",
             "stations.toml:5: station 2: addresses: 300 is not a bus address from 0 to 255"}}),
    [](const testing::TestParamInfo<Bad>& row) { return std::string(row.param.name); });

// The keys of where a station is and what its loggers measure.
TEST(StationFile, TakesTheStationsPlaceClockAndLoggers) {
  const auto file = ParseStationFile(
      "[[station]]\nname = \"Karolinenfeld\"\nport = \"com5\"\nlatitude = 47.8912\n"
      "longitude = 12\nelevation = 475.0\nutc_offset = \"+01:00\"\nclock_max_drift = 30\n"
      "[[station.logger]]\naddress = 11\ndepths = [0.05, 0.1]\nsensors = [\"TDR-1\"]\n"
      "[[station.logger]]\nentry = \"T12345FE\"\n"
      "[[station]]\nport = \"/dev/ttyS3\"\nutc_offset = \"-03:30\"\n",
      "stations.toml", LineOf);
  ASSERT_EQ(file.errors, std::vector<std::string>{});
  ASSERT_EQ(file.stations.size(), 2u);
  const Station& first = file.stations[0];
  EXPECT_EQ(first.name, "Karolinenfeld");
  EXPECT_EQ(first.latitude, 47.8912);
  EXPECT_EQ(first.longitude, 12.0);
  EXPECT_EQ(first.elevation, 475.0);
  EXPECT_EQ(first.utc_offset_s, 3600);
  EXPECT_EQ(first.clock_max_drift, 30);
  ASSERT_EQ(first.loggers.size(), 2u);
  EXPECT_EQ(first.loggers[0].address, 11);
  EXPECT_EQ(first.loggers[0].depths, (std::vector<archive::Depth>{0.05, 0.1}));
  EXPECT_EQ(first.loggers[0].sensors, std::vector<std::string>{"TDR-1"});
  EXPECT_EQ(first.loggers[0].line, 9);
  EXPECT_EQ(first.loggers[1].entry, "T12345FE");
  EXPECT_EQ(file.stations[1].name, "/dev/ttyS3");  // by default its port
  EXPECT_EQ(file.stations[1].utc_offset_s, -12600);
  EXPECT_FALSE(file.stations[1].latitude);
  EXPECT_EQ(file.stations[1].clock_max_drift, 0);
}

TEST(StationFile, NamesEachFaultOfTheStationsKeys) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"latitude out of range", "[[station]]\nport = \"com5\"\nlatitude = 91\nlongitude = 0\n",
       "stations.toml:3: station 1 (com5): latitude must be a number from -90 to 90"},
      {"latitude without longitude", "[[station]]\nport = \"com5\"\nlatitude = 47.0\n",
       "stations.toml:1: station 1 (com5): latitude without longitude"},
      {"an offset that is no +HH:MM", "[[station]]\nport = \"com5\"\nutc_offset = \"+1\"\n",
       "stations.toml:3: station 1 (com5): utc_offset must be the loggers' standard time as "
       "+HH:MM, such as \"+01:00\""},
      {"a negative drift", "[[station]]\nport = \"com5\"\nclock_max_drift = -1\n",
       "stations.toml:3: station 1 (com5): clock_max_drift must be a whole number of seconds, 0 "
       "or more"},
      {"two stations of one name",
       "[[station]]\nport = \"com5\"\nname = \"A\"\n[[station]]\nport = \"/dev/ttyS3\"\nname = "
       "\"A\"\n",
       "stations.toml:4: station 2 (/dev/ttyS3): the name 'A' of station 1 (com5) at line 1"},
      {"an address and an entry",
       "[[station]]\nport = \"com5\"\n[[station.logger]]\naddress = 11\nentry = \"T1\"\n",
       "stations.toml:3: station 1 (com5): a logger has an address or an entry, not both"},
      {"a logger without either",
       "[[station]]\nport = \"com5\"\n[[station.logger]]\ndepths = [0.1]\n",
       "stations.toml:3: station 1 (com5): a logger needs its address or its entry"},
      {"more depths than channels",
       "[[station]]\nport = \"com5\"\n[[station.logger]]\naddress = 1\n"
       "depths = [0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9]\n",
       "stations.toml:5: station 1 (com5): logger at line 3: depths lists 9 channels, a logger has "
       "at most 8"},
      {"a depth below the surface's top",
       "[[station]]\nport = \"com5\"\n[[station.logger]]\naddress = 1\n"
       "depths = [-0.1]\n",
       "stations.toml:5: station 1 (com5): logger at line 3: depths: each depth must be a number "
       "from 0 to 100 (metres), or a range [from, to] of them with from at most to"},
      // Every number of the file is finite: nan or inf in place of a value
      // would be stored as a missing one, or as no place at all.
      {"a latitude that is not a number",
       "[[station]]\nport = \"com5\"\nlatitude = nan\nlongitude = 12.0\n",
       "stations.toml:3: station 1 (com5): latitude must be a number from -90 to 90"},
      {"an elevation that is not a number", "[[station]]\nport = \"com5\"\nelevation = nan\n",
       "stations.toml:3: station 1 (com5): elevation must be a finite number"},
      {"an infinite elevation", "[[station]]\nport = \"com5\"\nelevation = +inf\n",
       "stations.toml:3: station 1 (com5): elevation must be a finite number"},
      {"a depth that is not a number",
       "[[station]]\nport = \"com5\"\n[[station.logger]]\naddress = 1\n"
       "depths = [nan, 0.1, 0.2, 0.3]\n",
       "stations.toml:5: station 1 (com5): logger at line 3: depths: each depth must be a number "
       "from 0 to 100 (metres), or a range [from, to] of them with from at most to"},
      // A control character would break the lines of the files made from
      // the texts (an ISMN header over two lines) or end a C string short.
      {"a sensor with a newline",
       "[[station]]\nport = \"com5\"\n[[station.logger]]\naddress = 1\n"
       "sensors = [\"TDR-1\", \"a\\nb\"]\n",
       "stations.toml:5: station 1 (com5): logger at line 3: sensors holds the control character "
       "0x0A"},
      {"a sensor with a C1 control",
       "[[station]]\nport = \"com5\"\n[[station.logger]]\naddress = 1\n"
       "sensors = [\"a\\u0085b\"]\n",
       "stations.toml:5: station 1 (com5): logger at line 3: sensors holds the control character "
       "U+0085"},
      {"a name with a tab", "[[station]]\nport = \"com5\"\nname = \"Karolinen\\tfeld\"\n",
       "stations.toml:3: station 1 (com5): name holds the control character 0x09"},
      {"a name with a NUL", "[[station]]\nport = \"com5\"\nname = \"A\\u0000\"\n",
       "stations.toml:3: station 1 (com5): name holds the control character 0x00"},
      {"an entry with a carriage return",
       "[[station]]\nport = \"com5\"\n[[station.logger]]\nentry = \"T12345FE\\r\"\n",
       "stations.toml:4: station 1 (com5): logger at line 3: entry holds the control character "
       "0x0D"},
      {"a port with the last C1 control", "[[station]]\nport = \"/dev/tty\\u009F\"\n",
       "stations.toml:2: station 1: port holds the control character U+009F"},
      {"one logger twice",
       "[[station]]\nport = \"com5\"\n[[station.logger]]\naddress = 1\n[[station.logger]]\n"
       "address = 1\n",
       "stations.toml:5: station 1 (com5): the same logger as at line 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = ParseStationFile(c.text, "stations.toml", LineOf);
    EXPECT_EQ(file.errors, std::vector<std::string>{c.error});
    EXPECT_TRUE(file.stations.empty());
  }
}

// The network's keys, a station's comment and what a logger's table says
// of its probes and their installation.
TEST(StationFile, TakesTheNetworkAndTheInstallations) {
  const auto file = ParseStationFile(
      "[network]\nname = \"SoilNet-Alpen\"\nlicense = \"CC-BY-4.0\"\n"
      "keywords = [\"soil moisture\", \"TDR\"]\ndoi = \"10.5281/zenodo.1234567\"\n"
      "creator_email = \"a@example.org\"\nacknowledgement = \"the landowners\"\n"
      "[[station]]\nport = \"com5\"\ncomment = \"north slope\"\n"
      "[[station.logger]]\naddress = 11\ndepths = [0.05, [0.1, 0.3], [0.5, 0.5]]\n"
      "serials = [\"A1234\", \"A1235\"]\nsaturation = [0.45, 1]\n"
      "since = \"2026-05-01T10:00:00Z\"\n"
      "[[station.logger]]\nentry = \"T1\"\nsince = 2026-05-02T08:30:00Z\n"
      "[[station]]\nport = \"/dev/ttyS3\"\n",
      "stations.toml", LineOf);
  ASSERT_EQ(file.errors, std::vector<std::string>{});
  ASSERT_EQ(file.stations.size(), 2u);
  archive::NetworkInfo network;
  network.name = "SoilNet-Alpen";
  network.license = "CC-BY-4.0";
  network.keywords = {"soil moisture", "TDR"};
  network.doi = "10.5281/zenodo.1234567";
  network.creator_email = "a@example.org";
  network.acknowledgement = "the landowners";
  EXPECT_EQ(file.stations[0].network, network);
  EXPECT_EQ(file.stations[1].network, network);  // every station has the file's
  EXPECT_EQ(file.stations[0].comment, "north slope");
  const stations::StationLogger& first = file.stations[0].loggers.at(0);
  EXPECT_EQ(first.depths, (std::vector<archive::Depth>{{0.05, 0.05}, {0.1, 0.3}, {0.5, 0.5}}));
  EXPECT_EQ(first.serials, (std::vector<std::string>{"A1234", "A1235"}));
  EXPECT_EQ(first.saturation, (std::vector<double>{0.45, 1.0}));
  EXPECT_EQ(first.since, 1777629600);  // 2026-05-01T10:00:00Z
  EXPECT_EQ(file.stations[0].loggers.at(1).since, 1777710600);
  EXPECT_FALSE(file.stations[1].loggers.size());
}

TEST(StationFile, NamesEachFaultOfTheNetworkAndTheInstallations) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;
  };
  const std::string logger = "[[station]]\nport = \"com5\"\n[[station.logger]]\naddress = 1\n";
  const std::string at = "stations.toml:5: station 1 (com5): logger at line 3: ";
  const Case cases[] = {
      {"an unknown key of the network", "[network]\nlicence = \"MIT\"\n",
       "stations.toml:2: network: unknown key 'licence' (the network takes name, title, summary, "
       "keywords, license, citation, doi, creator_name, creator_email, creator_url, institution, "
       "publisher_name, publisher_email, publisher_url, project and acknowledgement)"},
      {"a network that is no table", "network = \"SoilNet\"\n",
       "stations.toml:1: write the network as one [network] table"},
      {"a licence that is no SPDX identifier", "[network]\nlicense = \"free for all\"\n",
       "stations.toml:2: network: license 'free for all' is not an SPDX licence identifier, such "
       "as \"CC-BY-4.0\""},
      {"a licence expression that ends in an operator", "[network]\nlicense = \"MIT OR\"\n",
       "stations.toml:2: network: license 'MIT OR' is not an SPDX licence identifier, such as "
       "\"CC-BY-4.0\""},
      {"a licence with a slash", "[network]\nlicense = \"CC/BY\"\n",
       "stations.toml:2: network: license 'CC/BY' is not an SPDX licence identifier, such as "
       "\"CC-BY-4.0\""},
      {"a title with a newline", "[network]\ntitle = \"a\\nb\"\n",
       "stations.toml:2: network: title holds the control character 0x0A"},
      {"an empty citation", "[network]\ncitation = \"\"\n",
       "stations.toml:2: network: citation must be a text in quotes"},
      {"a keyword that is no text", "[network]\nkeywords = [\"TDR\", 3]\n",
       "stations.toml:2: network: keywords: each must be a text in quotes"},
      {"a comment with a C1 control", "[[station]]\nport = \"com7\"\ncomment = \"a\\u0085\"\n",
       "stations.toml:3: station 1 (com7): comment holds the control character U+0085"},
      {"a depth range upside down", "depths = [[0.3, 0.1]]\n",
       "depths: each depth must be a number from 0 to 100 (metres), or a range [from, to] of them "
       "with from at most to"},
      {"a depth range of three", "depths = [[0.1, 0.2, 0.3]]\n",
       "depths: each depth must be a number from 0 to 100 (metres), or a range [from, to] of them "
       "with from at most to"},
      {"a depth range beyond 100 m", "depths = [[0.1, 101]]\n",
       "depths: each depth must be a number from 0 to 100 (metres), or a range [from, to] of them "
       "with from at most to"},
      {"a serial with a tab", "serials = [\"A\\t1\"]\n",
       "serials holds the control character 0x09"},
      {"more serials than channels",
       "serials = [\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\"]\n",
       "serials lists 9 channels, a logger has at most 8"},
      {"a saturation of 0", "saturation = [0.4, 0]\n",
       "saturation: each must be a number above 0 and at most 1 (m³/m³)"},
      {"a saturation above 1", "saturation = [1.2]\n",
       "saturation: each must be a number above 0 and at most 1 (m³/m³)"},
      {"a saturation that is not a number", "saturation = [nan]\n",
       "saturation: each must be a number above 0 and at most 1 (m³/m³)"},
      {"a since without its zone", "since = \"2026-05-01T10:00:00\"\n",
       "since must be the installation's time in UTC with its Z, such as \"2026-05-01T10:00:00Z\""},
      {"a since as a local TOML date-time", "since = 2026-05-01T10:00:00\n",
       "since must be the installation's time in UTC with its Z, such as \"2026-05-01T10:00:00Z\""},
      {"a since of another offset", "since = 2026-05-01T10:00:00+01:00\n",
       "since must be the installation's time in UTC with its Z, such as \"2026-05-01T10:00:00Z\""},
      {"a since that is no time", "since = \"2026-02-30T10:00:00Z\"\n",
       "since must be the installation's time in UTC with its Z, such as \"2026-05-01T10:00:00Z\""},
      {"an unknown key of a logger", "serial = [\"A\"]\n",
       "unknown key 'serial' of a logger (it takes address or entry, depths, sensors, serials, "
       "saturation and since)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool of_logger = std::string_view(c.error).find("stations.toml") != 0;
    const std::string text = of_logger ? logger + c.text : c.text + logger;
    const auto file = ParseStationFile(text, "stations.toml", LineOf);
    EXPECT_EQ(file.errors, std::vector<std::string>{of_logger ? at + c.error : c.error});
    EXPECT_TRUE(file.stations.empty());
  }
}

// An SPDX identifier, or ids joined by AND, OR and WITH, is a licence.
TEST(StationFile, TakesSpdxLicenceExpressions) {
  for (const char* license :
       {"MIT", "CC-BY-4.0", "GPL-2.0+", "LicenseRef-own.1", "MIT OR Apache-2.0",
        "GPL-2.0-only WITH Classpath-exception-2.0", "CC-BY-4.0 AND ODbL-1.0"}) {
    SCOPED_TRACE(license);
    const auto file = ParseStationFile(
        "[network]\nlicense = \"" + std::string(license) + "\"\n[[station]]\nport = \"com5\"\n",
        "stations.toml", LineOf);
    EXPECT_EQ(file.errors, std::vector<std::string>{});
  }
}

// An installation of a time still to come is a fault of the file at the
// sync's time, named at the logger's table; one at the time or before it is not.
TEST(StationFile, SinceAfterTheSyncIsAFault) {
  const auto file = ParseStationFile(
      "[[station]]\nport = \"com5\"\n[[station.logger]]\naddress = 1\n"
      "since = \"2026-05-01T10:00:00Z\"\n[[station.logger]]\naddress = 2\n"
      "since = \"2026-05-01T10:00:01Z\"\n[[station.logger]]\naddress = 3\n",
      "stations.toml", LineOf);
  ASSERT_EQ(file.errors, std::vector<std::string>{});
  using namespace std::chrono;
  const system_clock::time_point now{seconds(1777629600)};  // 2026-05-01T10:00:00Z
  EXPECT_EQ(stations::SinceFaults(file.stations, "stations.toml", now),
            std::vector<std::string>{
                "stations.toml:6: station 1 (com5): logger at line 6: since 2026-05-01T10:00:01Z "
                "is after this sync's time 2026-05-01T10:00:00Z"});
  EXPECT_EQ(stations::SinceFaults(file.stations, "stations.toml", now + seconds(1)),
            std::vector<std::string>{});
}

// A file that is not TOML names the place of its first fault and what it is.
TEST(StationFile, NotTomlNamesTheLineAndTheFault) {
  const auto file = ParseStationFile("[[station]]\nport = /dev/ttyUSB0\n", "stations.toml", LineOf);
  ASSERT_EQ(file.errors.size(), 1u);
  EXPECT_TRUE(file.errors[0].starts_with("stations.toml:2: not a TOML file: ")) << file.errors[0];
  EXPECT_TRUE(file.stations.empty());
}

}  // namespace
