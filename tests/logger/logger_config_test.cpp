/*
 * Checks the text form of the logger configuration in both directions: 52 hex digits for an image
 * of 26 bytes, then 16 serial numbers of 6 raw characters, 148 characters in all. Parsing is
 * tested on complete, short and malformed replies, building on an image set through its
 * parameters, and one test feeds the parsed result back into the builder to get the same text. The
 * range check for parameters is tested apart from both, on values that may not fit 16 bits.
 */
#include "logger/logger_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using logger::ConfigParameter;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(LoggerConfigReply, ImageAndSerialNumbers) {
  const std::string text = "03FF0180000000000000012C0000000000000010AABBCCDDEEFF";
  ASSERT_EQ(text.size(), 52u);
  std::string serials;
  for (int k = 0; k < 16; ++k) serials += "S" + std::to_string(10000 + k);
  // Index 15 is the fourth character of "S10002"; the zero byte there ends the number, so "S10" is
  // expected below.
  serials[6 * 2 + 3] = '\0';  // the third serial number ends after 3 characters
  const auto config = logger::ParseLoggerConfigReply(Bytes(text + serials));
  ASSERT_TRUE(config);
  EXPECT_EQ(config->Image.Bytes[0], 0x03);
  EXPECT_EQ(config->Image.Bytes[1], 0xFF);
  EXPECT_EQ(config->Image.Bytes[3], 0x80);
  // Bytes 10 and 11 hold 01 2C, high byte first: 0x012C = 300. The other parameter is in bytes 18
  // and 19, 0x0010 = 16.
  EXPECT_EQ(logger::GetParameter(config->Image, ConfigParameter::offs), 300);
  EXPECT_EQ(logger::GetParameter(config->Image, ConfigParameter::divs), 16);
  EXPECT_EQ(config->Image.Bytes[25], 0xFF);
  EXPECT_EQ(config->Serials[0], "S10000");
  EXPECT_EQ(config->Serials[2], "S10");
  EXPECT_EQ(config->Serials[15], "S10015");
}

TEST(LoggerConfigReply, ShortOrBadTextIsRejected) {
  const std::string good = std::string(52, '0') + std::string(96, 'F');
  EXPECT_TRUE(logger::ParseLoggerConfigReply(Bytes(good)));
  // 147 characters, one less than the full reply; the last serial number may not be cut short.
  EXPECT_FALSE(logger::ParseLoggerConfigReply(Bytes(good.substr(0, 147))));
  std::string bad = good;
  // The last digit of the image. Lower-case hex is refused, just as in the flash blocks.
  bad[51] = 'a';
  EXPECT_FALSE(logger::ParseLoggerConfigReply(Bytes(bad)));
  // The serial numbers are raw characters: nothing is checked there.
  std::string raw = good;
  raw[52] = 'z';
  EXPECT_TRUE(logger::ParseLoggerConfigReply(Bytes(raw)));
}

TEST(LoggerConfigPayload, ImageInHexThenSerialNumbersPaddedWithZeros) {
  logger::TLoggerConfigImage image;
  image.Bytes[1] = 0xFF;
  logger::SetParameter(image, ConfigParameter::offs, 300);
  logger::SetParameter(image, ConfigParameter::divs, 65535);
  logger::SerialNumbers serials;
  serials.fill("FFFFFF");
  serials[0] = "AB12";
  serials[1] = "ABCDEF99";  // only the first 6 go out
  const std::string payload = logger::BuildLoggerConfigPayload(image, serials);
  ASSERT_EQ(payload.size(), 148u);
  EXPECT_EQ(payload.substr(0, 52), "00FF0000000000000000012C000000000000FFFF000000000000");
  // The length is passed because a plain literal would end at the first zero byte.
  EXPECT_EQ(payload.substr(52, 6), std::string("AB12\0\0", 6));
  EXPECT_EQ(payload.substr(58, 6), "ABCDEF");
  EXPECT_EQ(payload.substr(64), std::string(84, 'F'));
}

// Each serial number here has exactly 6 characters and no zero byte, so neither padding nor
// cutting can change the text on the way.
TEST(LoggerConfigPayload, ParseThenBuildGivesTheSameText) {
  std::string text = "03FF0180000000000000012C1122334455660010AABBCCDDEEFF";
  for (int k = 0; k < 16; ++k) text += "12345" + std::string(1, static_cast<char>('A' + k));
  const auto config = logger::ParseLoggerConfigReply(Bytes(text));
  ASSERT_TRUE(config);
  EXPECT_EQ(logger::BuildLoggerConfigPayload(config->Image, config->Serials), text);
}

// The check takes the value before it is narrowed to 16 bits: 65536 would otherwise turn into 0
// and -1 into 65535, both within the range.
TEST(LoggerConfigParameters, OutsideSixteenBitsNamesTheValueAndItsRange) {
  EXPECT_EQ(logger::ParameterRangeError(ConfigParameter::offs, 0), std::nullopt);
  EXPECT_EQ(logger::ParameterRangeError(ConfigParameter::divs, 65535), std::nullopt);
  EXPECT_EQ(logger::ParameterRangeError(ConfigParameter::offs, 70000),
            "OFFS 70000 is out of range 0 to 65535");
  EXPECT_EQ(logger::ParameterRangeError(ConfigParameter::divs, -1),
            "DIVS -1 is out of range 0 to 65535");
  EXPECT_EQ(logger::ParameterRangeError(ConfigParameter::divs, 65536),
            "DIVS 65536 is out of range 0 to 65535");
}

}  // namespace
