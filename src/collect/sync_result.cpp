#include "collect/sync_result.h"

namespace collect {

std::string_view ErrorText(SyncError error) {
  switch (error) {
    case SyncError::none: return "";
    case SyncError::no_answer: return "no answer";
    case SyncError::bad_block: return "bad block";
    case SyncError::bad_reply: return "bad reply";
    case SyncError::cancelled: return "cancelled";
    case SyncError::archive_mismatch: return "archive mismatch";
    case SyncError::archive_failed: return "archive failed";
  }
  return "";
}

std::string SeriesSync::ErrorMessage() const {
  if (error == SyncError::archive_failed && !detail.empty()) return detail;
  return std::string(ErrorText(error));
}

}  // namespace collect
