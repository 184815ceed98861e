// The dialog of a sync run from the menu "Archive": while it runs, the
// series under way with its blocks, a gauge, the rate and the time left,
// and Cancel (Esc), which stops after the current block as a readout's
// does; every series as it ends; at the end what the sync collected.
#pragma once

#include <QDialog>

#include "app/archive_sync.h"

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace gui {

class FormView;

class SyncDialog final : public QDialog {
 public:
  SyncDialog(app::SyncScope scope, QWidget* parent);

  QPushButton* CancelButton() const { return cancel_; }
  // Shown after an "archive mismatch": another archive, and the help's page.
  QPushButton* OpenArchiveButton() const { return open_archive_; }
  QLabel* HelpLink() const { return help_; }
  // The hooks that show the sync under way.
  app::SyncWatch Watch();
  // The sync's end: its series (again, whole) and how it ended.
  void Finish(const app::ArchiveSync& sync);

 protected:
  // While the sync runs, closing the dialog is its Cancel.
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void ShowPace(const app::SyncPace& pace);
  void AddSeriesRow(const collect::SeriesSync& series);

  bool running_ = true;
  QLabel* stage_ = nullptr;
  QProgressBar* gauge_ = nullptr;
  QLabel* pace_ = nullptr;
  QTableWidget* series_ = nullptr;
  QLabel* end_ = nullptr;
  QLabel* advice_ = nullptr;  // what to do after an "archive mismatch"
  QLabel* help_ = nullptr;
  QPushButton* open_archive_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* close_ = nullptr;
};

// Runs the sync of `scope` on the window's model, in a dialog that stays
// open with its outcome; the table of the archive's series, if open, shows
// the archive anew.
void RunSync(FormView& view, app::SyncScope scope);

}  // namespace gui
