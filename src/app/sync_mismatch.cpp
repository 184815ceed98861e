#include "app/sync_mismatch.h"

#include <vector>

#include "app/archive_series.h"

namespace app {

std::string MismatchAdvice(const collect::SeriesSync& series) {
  if (series.error != collect::SyncEnd::archive_mismatch) return "";
  // The logger's own number, as the window's series list shows it; the
  // archive's id named as such, for `datalogger-cli export`.
  std::string text = series.number
                         ? "series " + std::to_string(*series.number) + " of " + series.logger
                         : "a series of " + series.logger;
  std::vector<std::string> known;
  if (series.series) known.push_back("archive id " + std::to_string(*series.series));
  if (series.first_time) known.push_back("first record " + ShownTime(*series.first_time));
  for (std::size_t i = 0; i < known.size(); ++i) text += (i == 0 ? " (" : ", ") + known[i];
  if (!known.empty()) text += ")";
  text +=
      ": the logger no longer holds what the archive stored of it (its memory was rewritten, or "
      "it was cleared and its clock set back). Nothing was stored over it; the archive keeps its " +
      std::to_string(series.records_total) +
      " records. To collect what the logger holds now, choose another archive (Archive > Open "
      "archive..., a new file) and sync the logger again: there it is a series of its own, and "
      "nothing of this archive is touched; for a shared archive, ask who keeps it for another "
      "one. Then read the logger's clock (Read Date / Time) and set it (Set Date / Time) before "
      "it records again, so that its next series is told apart.";
  return text;
}

}  // namespace app
