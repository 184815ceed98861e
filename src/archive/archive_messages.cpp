#include "archive/archive_messages.h"

namespace archive {

namespace {

constexpr int kSectors = 32;

std::string Duration(std::chrono::milliseconds time) {
  if (time.count() % 1000 == 0) return std::to_string(time.count() / 1000) + " s";
  return std::to_string(time.count()) + " ms";
}

std::optional<std::string> SectorFault(std::uint8_t sector) {
  if (sector < kSectors) return std::nullopt;
  return "no sector " + std::to_string(sector);
}

}  // namespace

std::string Message(const std::string& location, std::string_view what) {
  std::string text = "archive ";
  text += location;
  text += ": ";
  text += what;
  return text;
}

std::string BusyText(std::chrono::milliseconds busy_timeout) {
  return "archive is busy: another program kept it locked for over " + Duration(busy_timeout) +
         "; try again when it is done";
}

std::optional<std::string> SeriesKeyFault(const SeriesKey& key) {
  if (key.logger.empty()) return "a series needs the identity of its logger";
  return SectorFault(key.first_sector);
}

std::optional<std::string> BatchFault(SeriesId series, std::size_t channels,
                                      std::span<const Record> records, const Position& reached) {
  for (const Record& record : records) {
    if (record.words.size() != channels) {
      return "a record of series " + std::to_string(series) + " at time " +
             std::to_string(record.time) + " has " + std::to_string(record.words.size()) +
             " values, the series records " + std::to_string(channels) + " channels";
    }
  }
  if (records.size() > reached.records) {
    return "a batch of " + std::to_string(records.size()) + " records of series " +
           std::to_string(series) + " reaches only " + std::to_string(reached.records);
  }
  return SectorFault(reached.sector);
}

std::optional<std::string> SyncEntryFault(const SyncLogEntry& entry) {
  if (entry.logger.empty()) return "a sync needs the identity of its logger";
  return std::nullopt;
}

std::optional<std::string> FlagFault(const NewFlag& flag) {
  if (flag.logger.empty()) return "a flag needs the identity of its logger";
  if (flag.reason.empty()) return "a flag needs its reason";
  if (flag.from_utc > flag.to_utc) return "a flag cannot end before it begins";
  for (const std::string& channel : flag.channels) {
    if (channel.empty() || channel.find(',') != std::string::npos)
      return "a flag's channel is a head such as M1, not '" + channel + "'";
  }
  return std::nullopt;
}

std::string NoFlagText(FlagId id) { return "no flag " + std::to_string(id) + " in force"; }

std::string DamagedRecordText(SeriesId series, std::uint32_t time) {
  return "the archive is damaged (the record of series " + std::to_string(series) + " at time " +
         std::to_string(time) + " has an odd number of bytes)";
}

}  // namespace archive
