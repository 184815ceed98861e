/*
 * Runs a flash readout into a working file and picks its lasting name from how both the reading
 * and the writing ended. Open comes first, the readout then fills the writer, and Finish closes it
 * before the rename.
 */
#include "logger/readout_file.h"

#include <filesystem>
#include <system_error>

#include "port/write_error.h"

namespace logger {
namespace {

constexpr std::string_view kTextExtension = ".txt";

}  // namespace

std::string PartFileName(const std::string& name) { return name + ".part"; }

std::string IncompleteFileName(const std::string& name) {
  std::string_view stem = name;
  // "run.txt" gives "run_incomplete.txt"; a name without the extension is kept whole.
  if (stem.ends_with(kTextExtension)) stem.remove_suffix(kTextExtension.size());
  return std::string(stem) + "_incomplete.txt";
}

std::optional<std::string> TReadoutFile::Open() {
  std::error_code ignored;
  if (std::filesystem::is_directory(folder_ / name_, ignored)) return name_;
  if (!writer_.Open(part_.TemporaryPath().string())) return PartFileName(name_);
  return std::nullopt;
}

TFileEnd TReadoutFile::Finish(bool complete) {
  // Closing writes out the lines still buffered, so a failure here makes even a fully read flash
  // incomplete.
  const bool stored = writer_.Close();
  TFileEnd end;
  end.complete = complete && stored;
  end.path = end.complete ? name_ : IncompleteFileName(name_);
  if (!part_.CommitAs(folder_ / end.path)) {
    // The new value is built before the assignment, so end.path still holds the refused name.
    end = {PartFileName(name_), false,
           "cannot rename it to " + end.path + ": " + port::WriteErrorText(part_.Error())};
  }
  return end;
}

bool ReadToTheEnd(ReadoutStatus status) {
  return status == ReadoutEnd::end_mark || status == ReadoutEnd::no_end_mark;
}

TFileReadout ReadIntoFile(devlink::TDeviceLink& link, const TReadoutRequest& request,
                          TReadoutFile& file, const TReadoutHooks& hooks) {
  TFileReadout done;
  done.Readout = ReadFlash(link, request, file.Writer(), hooks);
  done.File = file.Finish(ReadToTheEnd(done.Readout.Status));
  // Taken after Finish, because its closing write may be the one that fails.
  done.WriteError = file.Writer().Error();
  return done;
}

}  // namespace logger
