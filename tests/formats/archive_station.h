// An archive of every back end to export stations from: a logger's series
// stored with its visit's offset, and a station's export of it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/backends.h"
#include "formats/records_export.h"
#include "logger/utc_time.h"
#include "support/temp_dir.h"

namespace formats_test {

inline std::chrono::system_clock::time_point Seen(std::int64_t utc) {
  return std::chrono::system_clock::time_point(std::chrono::seconds(utc));
}

class ArchiveStation : public ::testing::TestWithParam<archive_test::Backend> {
 protected:
  void SetUp() override {
    if (!GetParam().unavailable.empty()) GTEST_SKIP() << GetParam().unavailable;
    places_ = GetParam().places(dir_.path());
    store_ = archive::OpenArchive(places_->New());
  }

  // A series of `logger` holding `records` (times as UTC, made counts of
  // a clock `offset` ahead of it), and a visit now that stored that offset.
  void Store(const std::string& logger, std::uint8_t sector, const archive::ChannelMasks& masks,
             logger::UtcOffset offset,
             std::vector<std::pair<std::int64_t, std::vector<std::uint16_t>>> records) {
    std::vector<archive::Record> stored;
    for (const auto& [utc, words] : records)
      stored.push_back({static_cast<std::uint32_t>(logger::CountOfUtc(utc, offset)), words});
    const archive::SeriesId series = StoreSeries(logger, sector, masks, stored);
    Visit(logger, series, std::chrono::system_clock::now(), offset);
  }

  archive::SeriesId StoreSeries(const std::string& logger, std::uint8_t sector,
                                const archive::ChannelMasks& masks,
                                const std::vector<archive::Record>& records) {
    const archive::SeriesId series =
        store_->AddSeries({logger, sector, records.front().time}, masks);
    store_->CommitBlocks(series, records, {sector, 0, records.size(), records.back().time});
    return series;
  }

  void Visit(const std::string& logger, archive::SeriesId series,
             std::chrono::system_clock::time_point at, logger::UtcOffset offset) {
    archive::SyncLogEntry visit;
    visit.started = visit.ended = at;
    visit.logger = logger;
    visit.series = series;
    visit.complete = true;
    visit.utc_offset_s = offset;
    store_->LogSync(visit);
  }

  // `mean`: the means of that period in place of the records.
  exports::ExportOutcome Export(const std::string& station, formats::FileFormat format,
                                const std::filesystem::path& output,
                                std::optional<formats::MeanPeriod> mean = std::nullopt) {
    formats::RecordsExportRequest request;
    request.of = formats::RecordsExportRequest::Of::station;
    request.name = station;
    request.files.format = format;
    request.files.output = output;
    request.files.mean = mean;
    return formats::ExportRecords(*store_, request);
  }

  testing_support::TempCurrentDir dir_;
  std::unique_ptr<archive_test::Places> places_;
  std::unique_ptr<archive::Archive> store_;
};

}  // namespace formats_test
