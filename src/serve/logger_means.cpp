#include "serve/logger_means.h"

#include <nlohmann/json.hpp>

#include "formats/archive_stream.h"
#include "formats/records_export.h"

namespace serve {

std::optional<LoggerMeans> ReadLoggerMeans(const archive::Archive& archive,
                                           const std::string& logger, const LoggerStation& station,
                                           const formats::RecordTimes& times,
                                           const RecordsQuery& query, formats::MeanPeriod period) {
  formats::ExportSelection selection = formats::LoggerSelection(archive, logger);
  selection.from = {query.from, std::nullopt};
  selection.to = {query.to, std::nullopt};
  std::optional<formats::ExportSource> source = formats::OpenExportSource(archive, selection);
  if (!source) return std::nullopt;
  LoggerMeans means;
  means.period = period;
  const std::vector<formats::ChannelMetadata>& channels = source->metadata.loggers.front().channels;
  for (const formats::ChannelMetadata& channel : channels) {
    means.heads.push_back(channel.head);
    means.units.push_back(channel.unit);
  }
  // The checks' flags, as the export's means leave them out.
  const formats::ExportFlags flags = formats::CheckExport(archive, selection);
  formats::MeanStream stream(*source->records, source->metadata, period, &flags);
  while (const formats::PeriodMean* mean = stream.Next()) means.periods.push_back(*mean);
  // Named by the versions of the records the means take, as the records'
  // lines are.
  means.names = means.periods.empty()
                    ? means.heads
                    : LineNames(channels, station, times, means.periods.front().start,
                                means.periods.back().end - 1);
  return means;
}

std::string MeansJson(const LoggerMeans& means) {
  std::string json = "{\"heads\":" + nlohmann::json(means.heads).dump() +
                     ",\"units\":" + nlohmann::json(means.units).dump() +
                     ",\"names\":" + nlohmann::json(means.names).dump() + ",\"mean\":\"" +
                     (means.period == formats::MeanPeriod::day ? "day" : "hour") + "\",\"time\":[";
  for (std::size_t i = 0; i < means.periods.size(); ++i)
    json += (i > 0 ? "," : "") + std::to_string(means.periods[i].start);
  // A channel's list for each: the mean's text, or its count.
  const auto lists = [&](const char* key, auto cell) {
    json += std::string("],\"") + key + "\":[";
    for (std::size_t c = 0; c < means.heads.size(); ++c) {
      json += c > 0 ? ",[" : "[";
      for (std::size_t i = 0; i < means.periods.size(); ++i)
        json += (i > 0 ? "," : "") + cell(means.periods[i], c);
      json += ']';
    }
  };
  lists("values", [](const formats::PeriodMean& mean, std::size_t c) {
    return mean.counts[c] > 0 ? formats::MeanText(mean.means[c]) : std::string("null");
  });
  lists("counts", [](const formats::PeriodMean& mean, std::size_t c) {
    return std::to_string(mean.counts[c]);
  });
  return json += "]}";
}

}  // namespace serve
