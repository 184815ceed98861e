// The bus subcommands on the window model, with simulated devices on the
// in-memory line.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli_fixture.h"
#include "probe/probe_image.h"

namespace {

using testing_support::CliFixture;

TEST(SearchSubcommand, ListsTheDevicesAndTheOneSelected) {
  CliFixture f;
  f.bus.AddDevice(17, "X0000011");
  EXPECT_EQ(f.Run("search", {}), 0);
  EXPECT_EQ(f.out.str(),
            "device: T12345FE\n"
            "device: X0000011\n"
            "selected: X0000011 (address 17)\n");
  EXPECT_EQ(f.form->Link().Address(), 17);
}

TEST(SearchSubcommand, NoAnswerOrNoAddressFails) {
  CliFixture f;
  f.device->faults.silent = true;
  EXPECT_EQ(f.Run("search", {}), 1);
  EXPECT_NE(f.err.str().find("no device answered"), std::string::npos);
  f.device->faults.silent = false;
  f.device->entry = "T12345zz";
  f.out.str("");
  EXPECT_EQ(f.Run("search", {}), 1);
  EXPECT_EQ(f.out.str(), "device: T12345zz\n");
  EXPECT_NE(f.err.str().find("Error address"), std::string::npos);
  EXPECT_EQ(f.Run("search", {"now"}), 2);
}

TEST(SearchSubcommand, ARecordOfTheSelectedDeviceNotReadFails) {
  CliFixture f;
  f.device->handlers["RE"] = [](sim::SimDevice&, const sim::SimFrame&, sim::SimResponder&) {};
  EXPECT_EQ(f.Run("search", {}), 1);
  EXPECT_EQ(f.out.str(), "device: T12345FE\nselected: T12345FE (address 254)\n");
  EXPECT_NE(f.err.str().find("records were not all read: probe record (no answer)"),
            std::string::npos)
      << f.err.str();
}

TEST(SensorsSubcommand, PrintsEveryCodeWithItsFamily) {
  CliFixture f;
  f.bus.AddDevice(5, "T0000005").probe.sensors = {"28A1B2C3D4E5F601", "55C0FFEE00000003",
                                                  "10123456789ABC04"};
  EXPECT_EQ(f.Run("sensors", {"--address", "5"}), 0);
  EXPECT_EQ(f.out.str(),
            "28A1B2C3D4E5F601\ttemperature\tA1B2C3\n"
            "55C0FFEE00000003\tpressure\tC0FFEE\n"
            "10123456789ABC04\tother\n");
}

TEST(SensorsSubcommand, NoSensorIsNoFailureButNoAnswerIs) {
  CliFixture f;
  EXPECT_EQ(f.Run("sensors", {}), 0);
  EXPECT_TRUE(f.out.str().empty());
  EXPECT_NE(f.err.str().find("no sensor found"), std::string::npos);
  f.device->faults.silent = true;
  EXPECT_EQ(f.Run("sensors", {}), 1);
  EXPECT_EQ(f.Run("sensors", {"--address", "256"}), 1);
}

TEST(ModbusAddressSubcommand, YesSendsTheRecordWithTheNewAddress) {
  CliFixture f;
  auto expected = f.device->probe.record;
  expected.bytes[probe::kModbusAddressField] = 42;
  EXPECT_EQ(f.Run("modbus-address", {"42", "--yes"}), 0);
  EXPECT_EQ(f.device->probe.record, expected);
  EXPECT_EQ(f.out.str(), "Modbus address 42 sent to the probe at address 254\n");
  EXPECT_NE(f.err.str().find("\"answer\":\"yes\""), std::string::npos);
}

TEST(ModbusAddressSubcommand, AsksAtTheTerminalOrRefuses) {
  const auto original = CliFixture().device->probe.record;
  struct Case {
    const char* name;
    const char* typed;  // nullptr: no terminal
    int status;
    int new_address;
  };
  for (const Case& c : {Case{"no terminal", nullptr, 1, 100}, Case{"answer n", "n\n", 1, 100},
                        Case{"answer y", "y\n", 0, 7}}) {
    SCOPED_TRACE(c.name);
    CliFixture f;
    std::istringstream terminal(c.typed ? c.typed : "");
    f.terminal = c.typed ? &terminal : nullptr;
    EXPECT_EQ(f.Run("modbus-address", {"7"}), c.status);
    EXPECT_EQ(f.device->probe.record.bytes[1], c.new_address);
    if (c.status != 0) {
      EXPECT_EQ(f.device->probe.record, original);
    }
  }
}

TEST(ModbusAddressSubcommand, NothingIsSentWithoutARecordOrWithABadAddress) {
  CliFixture f;
  f.device->faults.short_by = 1;
  EXPECT_EQ(f.Run("modbus-address", {"7", "--yes"}), 1);
  EXPECT_NE(f.err.str().find("Memory error - try later"), std::string::npos);
  EXPECT_EQ(f.device->probe.record.bytes[1], 100);
  for (const char* bad : {"256", "-1", "x"}) EXPECT_EQ(f.Run("modbus-address", {bad, "--yes"}), 2);
  EXPECT_EQ(f.Run("modbus-address", {"7", "--force"}), 2);
  EXPECT_EQ(f.Run("modbus-address", {}), 2);
}

}  // namespace
