/*
 * Takes numbers through packing and back and checks the exact bytes and hex text between. The
 * first tests pack a single coefficient into three bytes. The later ones walk the table of field
 * kinds to derive offsets, then send whole sets of fields to a 125-byte image, to 250 hex
 * characters and back. Fields are addressed by their position in the record, so inserting or
 * moving one shifts the expected offsets and text positions.
 */
#include <gtest/gtest.h>

#include <string>

#include "probe/packed_coefficient.h"
#include "probe/probe_image.h"

namespace {

using probe::FieldKind;
using probe::kProbeFieldCount;
using probe::kProbeFieldKinds;

std::string CoefficientText(std::int32_t mantissa, std::int32_t exponent) {
  const auto bytes = probe::PackCoefficient({mantissa, exponent});
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (auto b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

struct CoefficientCase {
  const char* name;
  std::int32_t mantissa;
  std::int32_t exponent;
  const char* text;
};

// The first hex digit holds the sign in its top bit and exponent + 9 below it; the other five hold
// the magnitude, not a two's complement. So 12345 with -5 gives 4 and 03039, and -1 with -2 gives
// 8 + 7 = F and 00001.
TEST(PackedCoefficient, PacksAndUnpacksTheWorkedExamples) {
  const CoefficientCase cases[] = {
      {"zero", 0, -9, "000000"},
      {"positive", 12345, -5, "403039"},
      {"minus one", -1, -2, "F00001"},
      {"largest", 1048575, -2, "7FFFFF"},
      {"most negative", -1048575, -8, "9FFFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CoefficientText(c.mantissa, c.exponent), c.text);
    const auto bytes = probe::PackCoefficient({c.mantissa, c.exponent});
    EXPECT_EQ(probe::UnpackCoefficient(bytes), (probe::PackedCoefficient{c.mantissa, c.exponent}));
  }
}

TEST(PackedCoefficient, SignOverZeroMagnitudeIsPlainZero) {
  // Sign set, exponent bits 3, magnitude 0: the exponent is 3 - 9 = -6, and an integer mantissa
  // has no negative zero to keep the sign.
  const std::array<std::uint8_t, 3> bytes{0x80 | 0x30, 0, 0};
  EXPECT_EQ(probe::UnpackCoefficient(bytes), (probe::PackedCoefficient{0, -6}));
}

TEST(ProbeImage, FieldsCoverTheRecordAtTheirOffsets) {
  // Offsets of the first field of each run, in record order.
  std::size_t offset = 0;
  std::vector<std::size_t> offsets;
  // An offset is the sum of the widths before it: the five fields from index 4 take 10 bytes, so
  // index 9 starts at 14.
  for (FieldKind kind : kProbeFieldKinds) {
    offsets.push_back(offset);
    offset += probe::FieldWidth(kind);
  }
  EXPECT_EQ(offset, 125u);
  EXPECT_EQ(offsets[4], 4u);     // FIELD S1_DELTA
  EXPECT_EQ(offsets[9], 14u);    // FIELD SD_TIME
  EXPECT_EQ(offsets[12], 17u);   // FIELD A1
  EXPECT_EQ(offsets[21], 44u);   // CFG mask
  EXPECT_EQ(offsets[26], 49u);   // FPLL 1
  EXPECT_EQ(offsets[44], 67u);   // DT 1
  EXPECT_EQ(offsets[52], 83u);   // EL 1
  EXPECT_EQ(offsets[60], 99u);   // LAB S1_DELTA
  EXPECT_EQ(offsets[65], 109u);  // LAB SD_TIME
  EXPECT_EQ(offsets[66], 110u);  // LAB A1
}

// Values vary with the index, so neighbouring fields that change places are noticed, and must fit
// their kind: 300 + 900 * v fits 16 bits up to v = 72, 12345 * v fits 20 bits up to v = 84.
probe::ProbeFields SampleFields() {
  probe::ProbeFields fields;
  for (std::size_t i = 0; i < kProbeFieldCount; ++i) {
    const auto v = static_cast<std::int32_t>(i);
    switch (kProbeFieldKinds[i]) {
      case FieldKind::u8: fields[i] = {200 + v % 50, 0}; break;
      case FieldKind::u16: fields[i] = {300 + 900 * v, 0}; break;
      case FieldKind::mask: fields[i] = {0x81 ^ v, 0}; break;
      case FieldKind::coef: fields[i] = {(v % 2 ? -1 : 1) * 12345 * v, -9 + v % 8}; break;
    }
  }
  return fields;
}

TEST(ProbeImage, FieldsRoundTripThroughBytesAndText) {
  const auto fields = SampleFields();
  const auto image = probe::EncodeProbeFields(fields);
  EXPECT_EQ(probe::DecodeProbeFields(image), fields);
  const std::string text = probe::ProbeImageText(image);
  ASSERT_EQ(text.size(), 250u);
  EXPECT_EQ(probe::ProbeImageFromText(text), image);
}

TEST(ProbeImage, TextHoldsU16HighByteFirstAndMasksAsOneByte) {
  probe::ProbeFields fields{};
  // A zeroed coefficient would have exponent 0, outside -9 to -2. Exponent -9 packs to zero bits,
  // which keeps the rest of the text '0'.
  for (std::size_t i = 0; i < kProbeFieldCount; ++i)
    if (kProbeFieldKinds[i] == FieldKind::coef) fields[i] = {0, -9};
  fields[4] = {300, 0};    // u16 at offset 4
  fields[21] = {0x81, 0};  // CFG at offset 44: "a_cal" and "off mux"
  const std::string text = probe::ProbeImageText(probe::EncodeProbeFields(fields));
  EXPECT_EQ(text.substr(8, 4), "012C");
  EXPECT_EQ(text.substr(88, 2), "81");
  EXPECT_EQ(text.find_first_not_of('0'), 9u);  // "01" of 012C
}

TEST(ProbeImage, TextFailsOnShortOrNonHexCharacters) {
  const std::string good(250, 'A');
  EXPECT_TRUE(probe::ProbeImageFromText(good));
  EXPECT_FALSE(probe::ProbeImageFromText(good.substr(0, 249)));
  for (char bad : {'a', 'G', '\0', ' '}) {
    std::string text = good;
    // Position 137 is the second digit of byte 68, so the check has to reach low digits well
    // inside the text.
    text[137] = bad;
    EXPECT_FALSE(probe::ProbeImageFromText(text)) << int(bad);
  }
  // Only the first 250 characters count.
  EXPECT_TRUE(probe::ProbeImageFromText(good + "zz"));
}

TEST(ProbeImage, RangesOfTheFieldKinds) {
  EXPECT_TRUE(probe::RangeOf(FieldKind::u8).Contains(255));
  EXPECT_FALSE(probe::RangeOf(FieldKind::u8).Contains(256));
  EXPECT_FALSE(probe::RangeOf(FieldKind::u8).Contains(-1));
  EXPECT_TRUE(probe::RangeOf(FieldKind::u16).Contains(65535));
  EXPECT_FALSE(probe::RangeOf(FieldKind::u16).Contains(65536));
  EXPECT_TRUE(probe::RangeOf(FieldKind::coef).Contains(-1048575));
  EXPECT_FALSE(probe::RangeOf(FieldKind::coef).Contains(1048576));
  EXPECT_TRUE(probe::kExponentRange.Contains(-2));
  EXPECT_FALSE(probe::kExponentRange.Contains(-1));
  EXPECT_FALSE(probe::kExponentRange.Contains(-10));
}

}  // namespace
