#include "logger/readout_file.h"

#include <filesystem>
#include <system_error>

namespace logger {
namespace {

constexpr std::string_view kTextExtension = ".txt";

}  // namespace

std::string PartFileName(const std::string& name) { return name + ".part"; }

std::string IncompleteFileName(const std::string& name) {
  std::string_view stem = name;
  if (stem.ends_with(kTextExtension)) stem.remove_suffix(kTextExtension.size());
  return std::string(stem) + "_incomplete.txt";
}

std::optional<std::string> TReadoutFile::Open() {
  std::error_code ignored;
  if (std::filesystem::is_directory(name_, ignored)) return name_;
  const std::string part = part_.TemporaryPath().string();
  if (!writer_.Open(part)) return part;
  return std::nullopt;
}

TFileEnd TReadoutFile::Finish(bool complete) {
  const bool stored = writer_.Close();
  TFileEnd end;
  end.complete = complete && stored;
  end.path = end.complete ? name_ : IncompleteFileName(name_);
  if (!part_.CommitAs(end.path)) {
    end = {part_.TemporaryPath().string(), false,
           "cannot rename it to " + end.path + ": " + part_.Error().message()};
  }
  return end;
}

}  // namespace logger
