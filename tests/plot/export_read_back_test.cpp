// What the readout writes, the reader takes back: every head, every time,
// every value and error code of the writer's own fields.
#include <gtest/gtest.h>

#include <cmath>

#include "logger/measurement_export.h"
#include "plot/measurement_reader.h"

namespace {

TEST(ExportReadBack, TheReaderTakesBackWhatTheWriterWrites) {
  for (const auto mode : {logger::DisplayMode::moisture, logger::DisplayMode::permittivity}) {
    SCOPED_TRACE(mode == logger::DisplayMode::moisture ? "moisture" : "permittivity");
    // Two channels of each of the nine quantities.
    logger::TChannelMasks masks{};
    masks.fill(0x81);
    // Words across each quantity's ranges, error codes included.
    const std::uint16_t words[] = {0,    100,   1699,  1700,  2732,  3600,  3800, 3801,
                                   8000, 19999, 20003, 20010, 21000, 21001, 65535};
    std::string text = logger::HeadLine(masks, mode);
    const std::uint32_t first_time = 331300800;  // summer: written one hour on
    for (std::size_t r = 0; r < std::size(words); ++r) {
      text += logger::TimeFieldText(first_time + static_cast<std::uint32_t>(r) * 600);
      for (int q = 1; q <= 9; ++q)
        for (int c = 0; c < 2; ++c) text += logger::ValueFieldText(q, words[r], mode);
      text += "\r\n";
    }

    const plot::ReadResult read = plot::ParseMeasurementFile(text);
    ASSERT_TRUE(read.ok) << read.failure;
    const plot::MeasurementTable& table = read.table;
    ASSERT_EQ(table.heads.size(), 18u);
    EXPECT_EQ(table.heads[0].text, mode == logger::DisplayMode::moisture ? "M1" : "E1");
    EXPECT_EQ(table.heads[17].text, "9C8");
    ASSERT_EQ(table.RowCount(), std::size(words));
    EXPECT_TRUE(table.bad_lines.empty());
    EXPECT_TRUE(table.other_rows.empty());
    EXPECT_EQ(table.times[0].hour, 13);
    for (std::size_t r = 0; r < std::size(words); ++r) {
      for (std::size_t ch = 0; ch < 18; ++ch) {
        const int quantity = static_cast<int>(ch / 2) + 1;
        const std::string field = logger::ValueFieldText(quantity, words[r], mode);
        const plot::Reading& reading = table.columns[ch][r];
        SCOPED_TRACE(field);
        if (field.rfind("ERR00", 0) == 0) {
          EXPECT_EQ(std::string(plot::ErrorMarkText(reading.error)) + "\t", field);
        } else {
          ASSERT_FALSE(reading.IsError());
          EXPECT_NEAR(reading.value, std::stof(field), 1e-3f);
        }
      }
    }
  }
}

}  // namespace
