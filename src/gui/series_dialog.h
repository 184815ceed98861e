// The dialog "Series in the archive": a table of the archive's series
// (app/archive_series.h) with Export through a file dialog (the series as
// a measurement file, CSV or netCDF; its whole logger as CSV or netCDF;
// the whole station its logger belongs to as CSV, netCDF or ISMN, as
// `datalogger-cli export` writes them), and Plot, the plot window over the series'
// records however many syncs brought them. The plot reads the series as
// its export writes it: the measurement file, written into a temporary
// folder and read back by the plot window's own reader.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QDialog>

#include "archive/archive.h"
#include "exports/series_export.h"
#include "formats/records_export.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace gui {

class FormView;

class SeriesDialog final : public QDialog {
 public:
  SeriesDialog(FormView& view, std::unique_ptr<archive::Archive> archive);

  // The table from the archive as it is now.
  void Reload();
  // The series of the selected row; nullopt without one.
  std::optional<archive::SeriesId> SelectedSeries() const;
  // The station of the selected row's logger; "" for none.
  std::string SelectedStation() const;

 private:
  void ExportClicked();
  void PlotClicked();
  // The export's outcome; nullopt, told, when the archive fails.
  std::optional<exports::ExportOutcome> Export(const exports::ExportRequest& request);
  // The series in netCDF, or its whole logger or station, told.
  void ExportRecords(formats::RecordsExportRequest request);
  // Tells the operator in a box, and in the dialog's status line.
  void Tell(const QString& text, bool failed);

  FormView& view_;
  std::unique_ptr<archive::Archive> archive_;
  QTableWidget* table_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* plot_ = nullptr;
};

// Opens the dialog on the window's archive (for reading), or raises the
// one already open; tells why when the archive does not open.
void ShowArchiveSeries(FormView& view);
// The open dialog, if any, shows the archive anew.
void RefreshArchiveSeries(FormView& view);
// The tip of the column "Archive id", here and in the sync's table.
QString ArchiveIdTip();

}  // namespace gui
