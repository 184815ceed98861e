// The measurement file of one readout under its working name: the rows go
// to NAME.part, and only the end of the readout gives the file a name, NAME
// when it holds every record, STEM_incomplete.txt (NAME without ".txt")
// when the readout failed or was stopped. A program that dies meanwhile
// leaves NAME.part, never a partial file under a complete file's name.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "logger/measurement_export.h"
#include "logger/part_file.h"

namespace logger {

std::string PartFileName(const std::string& name);        // NAME.part
std::string IncompleteFileName(const std::string& name);  // STEM_incomplete.txt

// Where the file of a finished readout is.
struct TFileEnd {
  std::string path;       // the file that exists now
  bool complete = false;  // it is NAME, with every row stored
  std::string error;      // why it is still NAME.part; "" when it was renamed
};

class TReadoutFile {
 public:
  TReadoutFile(std::string name, DisplayMode mode)
      : name_(std::move(name)), part_(name_, PartFileName(name_)), writer_(mode) {}

  // Creates NAME.part; the path that cannot be created, if any (NAME itself
  // when it is a folder, which the rename at the end could not replace).
  std::optional<std::string> Open();
  TMeasurementExport& Writer() { return writer_; }
  const std::string& Name() const { return name_; }
  // Closes the file and names it: NAME if `complete` and every row reached
  // it, STEM_incomplete.txt otherwise.
  TFileEnd Finish(bool complete);

 private:
  std::string name_;
  PartFile part_;
  TMeasurementExport writer_;
};

}  // namespace logger
