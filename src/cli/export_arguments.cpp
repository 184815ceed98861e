#include "cli/export_arguments.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace cli {
namespace {

bool HoldsControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool TakesValue(const std::string& word) {
  return word == "--archive" || word == "--format" || word == "--from" || word == "--to" ||
         word == "--output" || word == "--logger" || word == "--station" || word == "--network" ||
         word == "--mean";
}

}  // namespace

// A positive number; one beyond any id an archive gives is the largest id,
// which no archive holds either, so that it is told as a series not held.
std::optional<archive::SeriesId> SeriesNumber(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  archive::SeriesId id = 0;
  const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (failed == std::errc::result_out_of_range)
    return std::numeric_limits<archive::SeriesId>::max();
  if (failed != std::errc() || end != text.data() + text.size() || id <= 0) return std::nullopt;
  return id;
}

std::nullopt_t RefuseExport(std::ostream& err, const std::string& why) {
  err << "datalogger-cli export: " << why << '\n';
  return std::nullopt;
}

std::optional<ExportArguments> ParseExportArguments(const std::vector<std::string>& args,
                                                    std::ostream& err) {
  ExportArguments parsed;
  bool named = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (TakesValue(word)) {
      if (i + 1 == args.size()) return RefuseExport(err, word + " needs a value");
      if (args[i + 1].empty()) return RefuseExport(err, word + " needs a value, not ''");
    }
    if (word == "--eps") {
      parsed.eps = true;
    } else if (word == "--archive") {
      parsed.archive = args[++i];
    } else if (word == "--output") {
      // The paths written are printed a line each.
      if (HoldsControlCharacter(args[i + 1]))
        return RefuseExport(err, "--output holds a control character");
      parsed.output = args[++i];
    } else if (word == "--network") {
      parsed.network = args[++i];
    } else if (word == "--format") {
      parsed.format = args[++i];
      if (parsed.format != "measurement" && parsed.format != "csv" && parsed.format != "netcdf" &&
          parsed.format != "ismn")
        return RefuseExport(
            err, "unknown format '" + parsed.format + "' (measurement, csv, netcdf or ismn)");
    } else if (word == "--mean") {
      parsed.mean = formats::MeanPeriodOf(args[++i]);
      if (!parsed.mean) return RefuseExport(err, "--mean takes hour or day, not '" + args[i] + "'");
    } else if (word == "--from") {
      parsed.from = args[++i];
    } else if (word == "--to") {
      parsed.to = args[++i];
    } else if ((word == "--logger" || word == "--station") && !named) {
      parsed.of = word == "--logger" ? ExportOf::logger : ExportOf::station;
      parsed.name = args[++i];
      named = true;
    } else if (!named && word.rfind("--", 0) != 0) {
      const auto id = SeriesNumber(word);
      if (!id)
        return RefuseExport(
            err, "the series is a number as `archive list` shows it, not '" + word + "'");
      parsed.series = *id;
      parsed.series_text = word;
      named = true;
    } else {
      return RefuseExport(err, "unexpected '" + word + "'");
    }
  }
  if (!named)
    return RefuseExport(err,
                        "missing argument SERIES (its number as `archive list` shows it), or "
                        "--logger L, or --station S");
  return parsed;
}

bool IsRecordsExport(const ExportArguments& arguments) {
  return arguments.of != ExportOf::series || arguments.network || arguments.mean ||
         arguments.format == "netcdf" || arguments.format == "ismn";
}

}  // namespace cli
