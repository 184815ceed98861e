// The measurement file of one readout under its working name: the rows go
// to NAME.part, and only the end of the readout gives the file a name, NAME
// when it holds every record, STEM_incomplete.txt (NAME without ".txt")
// when the readout failed or was stopped. A program that dies meanwhile
// leaves NAME.part, never a partial file under a complete file's name.
// The file lies in the folder it is given (else the current one); what it
// tells (the paths blocked, the path at the end, the rename's error) names
// the file within that folder, as the operator names it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "link/device_link.h"
#include "logger/flash_readout.h"
#include "logger/measurement_export.h"
#include "logger/part_file.h"

namespace logger {

std::string PartFileName(const std::string& name);        // NAME.part
std::string IncompleteFileName(const std::string& name);  // STEM_incomplete.txt

// Where the file of a finished readout is.
struct TFileEnd {
  std::string path;       // the file that exists now, within the folder
  bool complete = false;  // it is NAME, with every row stored
  std::string error;      // why it is still NAME.part; "" when it was renamed
};

class TReadoutFile {
 public:
  TReadoutFile(std::string name, DisplayMode mode, std::filesystem::path folder = {})
      : name_(std::move(name)),
        folder_(std::move(folder)),
        part_(folder_ / name_, folder_ / PartFileName(name_)),
        writer_(mode) {}

  // Creates NAME.part; the path that cannot be created, if any (NAME itself
  // when it is a folder, which the rename at the end could not replace).
  std::optional<std::string> Open();
  TMeasurementExport& Writer() { return writer_; }
  const std::string& Name() const { return name_; }
  const std::filesystem::path& Folder() const { return folder_; }
  // Closes the file and names it: NAME if `complete` and every row reached
  // it, STEM_incomplete.txt otherwise.
  TFileEnd Finish(bool complete);

 private:
  std::string name_;
  std::filesystem::path folder_;
  PartFile part_;
  TMeasurementExport writer_;
};

// A readout into its measurement file: how the readout ended, where its
// rows are, and why the file failed when it did ("" otherwise).
struct TFileReadout {
  TReadoutResult Readout;
  TFileEnd File;
  std::string WriteError;
};

// A readout that met its end mark, or read every sector without one, holds
// every record of the flash from its first sector on.
bool ReadToTheEnd(ReadoutStatus status);

// Reads the flash as `request` asks into `file` (opened by the caller) and
// gives the file its name: NAME when the readout read to the end and every
// row was stored, STEM_incomplete.txt otherwise.
TFileReadout ReadIntoFile(devlink::TDeviceLink& link, const TReadoutRequest& request,
                          TReadoutFile& file, const TReadoutHooks& hooks = {});

}  // namespace logger
