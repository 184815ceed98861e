// Requests that follow each other with no wait, end to end over a real
// pseudo-terminal: the purge that opens each request must not drop the
// bytes of the one before, which may still be on their way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "link/command_frame.h"
#include "support/e2e.h"

namespace {

using testing_support::RunScript;
using testing_support::SimProcess;

std::string FrameText(std::uint8_t address, const std::string& letters,
                      const std::string& payload = "") {
  const devlink::TCommandFrame frame(address, letters, payload);
  return std::string(frame.Bytes().begin(), frame.Bytes().end());
}

// The probe's one-setting commands and its two raw writes, forty times over,
// to the probe at address 9: every byte reaches the device, in order.
TEST(BackToBack, FortyRoundsOfPlainSendsArriveByteForByte) {
  SimProcess simulator(DATALOGGER_SIM, {"--scenario", "empty", "--device", "9:A0000009"});
  ASSERT_TRUE(simulator.running());
  std::string script =
      "set TDR_adr 9\nspin pll16 150\nspin div16 2\ntick CLB1 0 1\ntick CLB1 5 1\n";
  std::string round_bytes = FrameText(9, "SO") + FrameText(9, "SQ", "9602") +
                            FrameText(9, "SR", "21") + std::string(1, '\0') + "^E0RB~";
  std::string expected;
  for (int round = 0; round < 40; ++round) {
    script += "click power_on_off\nclick Button1\nclick Button8\nclick Button6\nclick Button55\n";
    expected += round_bytes;
  }
  ASSERT_EQ(expected.size(), 3640u);
  const auto result = RunScript(DATALOGGER_CLI, simulator.slave_path(), script);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(simulator.Stop(), 0);
  const std::string received = simulator.Bytes();
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected)
      << received.size() << " bytes; the first difference at byte "
      << std::mismatch(received.begin(), received.end(), expected.begin(), expected.end()).first -
             received.begin();
  EXPECT_EQ(simulator.Frames().size(), 120u);
}

}  // namespace
