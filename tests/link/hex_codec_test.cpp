#include "link/hex_codec.h"

#include <gtest/gtest.h>

#include "link/command_frame.h"
#include "link/command_table.h"

namespace {

TEST(HexDigitRule, AcceptsDigitsCapitalsAndTheSevenBetween) {
  struct Case {
    char c;
    int digit;
  };  // -1: rejected
  const Case cases[] = {{'0', 0},   {'9', 9},
                        {'A', 10},  {'F', 15},
                        {':', 3},   {'@', 9},
                        {'a', -1},  {'f', -1},
                        {'G', -1},  {' ', -1},
                        {'\r', -1}, {'\0', -1},
                        {'/', -1},  {static_cast<char>(0xC1), -1}};
  for (const auto& c : cases) {
    auto d = devlink::HexDigit(static_cast<std::uint8_t>(c.c));
    if (c.digit < 0)
      EXPECT_FALSE(d) << int(c.c);
    else
      EXPECT_EQ(d.value_or(99), c.digit) << c.c;
  }
}

TEST(HexCodec, EncodesUpperCaseHighHalfFirstAndDecodesPairs) {
  const std::uint8_t bytes[] = {0xFE, 0x0A, 0x00};
  EXPECT_EQ(devlink::EncodeHex(bytes), "FE0A00");
  EXPECT_EQ(devlink::DecodeHex("0A").value(), std::vector<std::uint8_t>{10});
  EXPECT_EQ(devlink::DecodeHex(":0").value(), std::vector<std::uint8_t>{48});
  EXPECT_FALSE(devlink::DecodeHex("0a"));
  const std::uint8_t clock_text[] = {'0', '1', 'E', '2', '8', '5', '0', '0'};
  EXPECT_EQ(devlink::DecodeHexNumber(clock_text).value(), 31622400u);
}

TEST(CommandFrame, EnvelopeAddressAndLengths) {
  devlink::TCommandFrame frame(0xFE, "DI");
  ASSERT_EQ(frame.Size(), 26u);
  for (std::size_t i = 0; i < 23; ++i) EXPECT_EQ(frame.Bytes()[i], 0xFF);
  EXPECT_EQ(frame.Bytes()[23], 0xFE);
  EXPECT_EQ(frame.Bytes()[24], 'D');
  EXPECT_EQ(frame.Bytes()[25], 'I');
  for (const auto& c : devlink::kCommands) {
    devlink::TCommandFrame f(1, c.letters, std::string(c.payload_length, '0'));
    EXPECT_EQ(f.Size(), devlink::FrameLength(c)) << c.letters;
  }
  EXPECT_EQ(devlink::FrameLength(devlink::Command("SA")), 276u);
  EXPECT_EQ(devlink::FrameLength(devlink::Command("DS")), 174u);
  EXPECT_EQ(devlink::FrameLength(devlink::Command("B")), 25u);
}

}  // namespace
