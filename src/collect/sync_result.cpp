#include "collect/sync_result.h"

namespace collect {

std::string_view ErrorText(SyncError error) {
  if (const auto own = error.OwnEnd()) {
    switch (*own) {
      case SyncEnd::bad_reply: return "bad reply";
      case SyncEnd::archive_mismatch: return "archive mismatch";
      case SyncEnd::archive_failed: return "archive failed";
    }
    return "";
  }
  switch (error.Line()) {
    case devlink::Outcome::ok: return "";
    case devlink::Outcome::no_answer:
    case devlink::Outcome::line_gone: return "no answer";
    case devlink::Outcome::short_reply:
    case devlink::Outcome::garbled_reply: return "bad block";
    case devlink::Outcome::cancelled: return "cancelled";
  }
  return "";
}

std::string SeriesSync::ErrorMessage() const {
  if (error == SyncEnd::archive_failed && !detail.empty()) return detail;
  return std::string(ErrorText(error));
}

}  // namespace collect
