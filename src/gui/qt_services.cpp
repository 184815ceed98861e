#include "gui/qt_services.h"

#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QSpacerItem>

#include "app/form.h"
#include "app/port_state.h"
#include "app/readout_end.h"
#include "gui/file_filter.h"
#include "gui/form_view.h"

namespace gui {
namespace {

QString Utf8(const std::string& text) { return QString::fromUtf8(text); }

// Room for the window's title and the title bar's buttons beside it.
constexpr int kTitleBarButtons = 150;

// A box as wide as its title needs: a box of two words would cut
// "Data Logger 1.1" to "Da...1".
void FitTitle(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

void QtServices::ShowMessage(const std::string& text) {
  FormView::ModalScope modal(view_);
  QMessageBox box(QMessageBox::NoIcon, Utf8(app::kApplicationTitle), Utf8(text), QMessageBox::Ok,
                  view_);
  // The system's words for a port another program holds name no port:
  // the box says which one, as the port field does.
  if (text == app::msg::kPortUsed && view_ != nullptr)
    box.setInformativeText(
        QString::fromLocal8Bit(app::PortStatusText(view_->Form().CurrentPortStatus())));
  // The system's own words stay as they are; what to do next goes below.
  if (const std::string advice = app::EndAdvice(text); !advice.empty())
    box.setInformativeText(Utf8(advice));
  FitTitle(box);
  box.exec();
}

bool QtServices::Confirm(const std::string& text, const std::string& title) {
  FormView::ModalScope modal(view_);
  QMessageBox box(QMessageBox::NoIcon, Utf8(title), Utf8(text), QMessageBox::Yes | QMessageBox::No,
                  view_);
  box.setDefaultButton(QMessageBox::Yes);
  FitTitle(box);
  return box.exec() == QMessageBox::Yes;
}

void QtServices::ShowError(const std::string& message) {
  FormView::ModalScope modal(view_);
  QMessageBox box(QMessageBox::Critical, Utf8(app::kApplicationTitle), Utf8(message),
                  QMessageBox::Ok, view_);
  FitTitle(box);
  box.exec();
}

bool QtServices::RunFileDialog(app::TFileDialog& dialog) {
  FormView::ModalScope modal(view_);
  const bool open = dialog.DialogMode == app::TFileDialog::Mode::open;
  // Paths are the file system's bytes, not control texts.
  const QString folder = dialog.InitialDir.empty() ? QDir::currentPath()
                                                   : QFile::decodeName(dialog.InitialDir.c_str());
  QFileDialog chooser(view_, QString(), folder);
  chooser.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  chooser.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  const QStringList filters = QtNameFilters(dialog.Filter);
  chooser.setNameFilters(filters);
  // FilterIndex counts from 1: 2 selects filters[1], while 0 or a number past the list leaves the
  // chooser's own choice.
  if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size())
    chooser.selectNameFilter(filters[dialog.FilterIndex - 1]);
  if (!dialog.FileName.empty()) chooser.selectFile(QFile::decodeName(dialog.FileName.c_str()));
  // On cancel the caller's FileName keeps the value it came with.
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return false;
  const QString chosen = chooser.selectedFiles().front();
  dialog.FileName = QFile::encodeName(chosen).toStdString();
  // The folder chosen becomes the current directory, where later files land.
  std::error_code ignored;
  // A folder that cannot be entered does not undo the choice: the error is dropped and the result
  // is still true.
  std::filesystem::current_path(QFile::encodeName(QFileInfo(chosen).absolutePath()).toStdString(),
                                ignored);
  return true;
}

std::optional<std::string> QtServices::AskText(const std::string& prompt, const std::string& text) {
  FormView::ModalScope modal(view_);
  QInputDialog input(view_);
  input.setWindowTitle(Utf8(app::kApplicationTitle));
  input.setLabelText(Utf8(prompt));
  input.setTextValue(QFile::decodeName(text.c_str()));
  // nullopt means cancelled; an accepted but blank field returns an empty string, so a caller can
  // tell the two apart.
  if (input.exec() != QDialog::Accepted) return std::nullopt;
  return QFile::encodeName(input.textValue().trimmed()).toStdString();
}

void QtServices::Repaint(const app::TObject& control) {
  if (view_ != nullptr) view_->RepaintNow(control);
}

// Without a view there is nobody to ask for a stop, so the answer is false.
bool QtServices::StopRequested() { return view_ != nullptr && view_->PollStop(); }

}  // namespace gui
